// The menu "KUVAPMENU": one table from which the window builds its menu
// bar. "&" marks the access key.
#pragma once

#include <span>

namespace vz {

struct MenuItem {
  const char* menu;  // the title of the menu the item belongs to
  const char* text;  // null for a separator
  int id;            // 0 for a separator
  bool checkable;
  bool checked;  // the check mark the window starts with
};

std::span<const MenuItem> MenuTable();

}  // namespace vz
