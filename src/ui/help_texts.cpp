// The help and about boxes, word for word as users have always read them
// (the stray "n" in the first box included).
#include "ui/help_texts.h"

#include "ui/window_messages.h"

namespace vz {
namespace {

// Pairs a Help menu command id with the box that command shows.
struct CommandBox {
  int command;
  HelpBox box;
};

// HelpBoxFor scans this table in order and takes the first match, so each command should appear
// once: a later duplicate would never be shown. All the texts are string literals with static
// storage, so the pointers in a returned HelpBox stay valid for the whole run. The about text
// joins VEZAZI_VERSION by literal concatenation, so that macro has to expand to a string literal.
constexpr CommandBox kBoxes[] = {
    {kCmdHelpPlaying,
     {"Playing Files",
      "Plays uncompressed AIF or WAV and compressed KUV files\n\n"
      "Choose Play from the file menu,\n"
      "or Double-click on the Play button,\n"
      "or Double-click on file name when Play button is hilighted,\n"
      "or Drag files into the window.\n"
      "nThe current playback queue will be cancelled unless EnQueue is checked,\n"
      "or the right mouse button is down during a double-click."}},
    {kCmdHelpConverting,
     {"Converting Files",
      "Converts uncompressed AIF or WAV files to KUV, KUV to KUV,\n"
      "or KUV to uncompressed WAV or AIF.\n\n"
      "Choose Convert from the file menu,\n"
      "or Double-click on Convert button,\n"
      "or Double-click on file name when Convert button is hilighted,\n"
      "or drag one or more files onto the Convert button.\n\n"
      "The Monitor button will allow listening during conversion,\n"
      "when there are no files in the playback queue."}},
    {kCmdHelpNavigation,
     {"Directory Navigation",
      "Triple-click on the play, convert in, or convert out paths\n"
      "to show the corresponding directory in the lower half of the window.\n\n"
      "Double-clicking any file name will open the file for playback or conversion\n"
      "depending on which of the Play or Convert buttons is selected."}},
    {kCmdHelpQuality,
     {"Compression Quality",
      "The Q slider selects 2 through 16 bits precision during playback or KUV file "
      "conversions.\n"
      "The output precision will never be greater than the input precision.\n\n"
      "The slider can be changed during playback, but during compression the starting "
      "value will be used for the entire file."}},
    {kCmdHelpSpeed,
     {"Compression Speed",
      "The S slider selects fast compression (F), best compression (S),\n"
      "or a compromise between the two (M)."}},
    {kCmdAbout,
     {"About kuvwav",
      "vezazi " VEZAZI_VERSION "\n"
      "Copyright (C) the vezazi authors.\n"
      "This program comes with no warranty of any kind."}},
};

}  // namespace

// A linear scan over six entries that returns a copy of the two pointers. For any other id it
// returns nullopt, which is what lets RunCommand go on to its own switch.
std::optional<HelpBox> HelpBoxFor(int command) {
  for (const CommandBox& entry : kBoxes) {
    if (entry.command == command) return entry.box;
  }
  return std::nullopt;
}

}  // namespace vz
