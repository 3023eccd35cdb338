// The texts of the Help menu's boxes and of the about box.
#pragma once

#include <optional>

namespace vz {

struct HelpBox {
  const char* title;
  const char* text;
};

// The box of a Help menu command (513 to 517, 528), or none for another id.
std::optional<HelpBox> HelpBoxFor(int command);

}  // namespace vz
