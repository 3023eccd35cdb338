// Prints, per file, the three panel lines, the type with its frame count, and
// one line of exact values.
#include "cli/info_command.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/report_printer.h"
#include "sound/dispatch.h"
#include "sound/stream_text.h"

namespace vz::cli {
namespace {

// The length of the UTF-8 sequence at `text`, or 0 when none starts there.
std::size_t Utf8Length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2
                             : lead >= 0xE0 && lead < 0xF0              ? 3
                             : lead >= 0xF0 && lead < 0xF5              ? 4
                                                                        : 0;
  if (length == 0 || length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  // Overlong forms, surrogates and code points past U+10FFFF.
  if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0) ||
      (lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) >= 0x90)) {
    return 0;
  }
  return length;
}

// A file's name or tag as a JSON string's contents: UTF-8 as it is, any
// other byte read as Latin-1, as older tags are written.
std::string JsonEscaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const std::size_t length = Utf8Length(std::string_view(text).substr(i));
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (length == 0 || static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
      out += escaped;
    } else {
      out.append(text, i, length);
      i += length;
      continue;
    }
    ++i;
  }
  return out;
}

// A tag's text on one line of a terminal: the bytes of a hostile file may
// hold anything, and a control character is shown as '?'.
std::string Printable(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return out;
}

struct TagName {
  const char* id;
  const char* name;
};
constexpr TagName kTagNames[] = {
    {"INAM", "title"}, {"IART", "artist"}, {"IPRD", "album"},     {"ICMT", "comment"},
    {"ICRD", "date"},  {"IGNR", "genre"},  {"ITRK", "track"},     {"ICOP", "copyright"},
    {"ISFT", "software"},
};

// "title (INAM)", or the identifier alone when it has no usual name.
std::string TagLabel(const std::string& id) {
  for (const TagName& t : kTagNames) {
    if (id == t.id) return std::string(t.name) + " (" + id + ")";
  }
  return Printable(id);
}

const char* TypeName(std::int8_t type) {
  switch (type) {
    case kTypeAIFF:
      return "aiff";
    case kTypeAIFC:
      return "aifc";
    case kTypeKUV:
      return "kuv";
    case kTypeWAV:
      return "wav";
    default:
      return "unknown";
  }
}

// The JSON object's last members: the channel mask (null for none) and the
// tags in order.
std::string JsonTags(const SoundInfo& s) {
  std::string json = ", \"channel_mask\": " +
                     (s.HasChannelMask ? std::to_string(s.ChannelMask) : "null") + ", \"tags\": [";
  for (std::size_t i = 0; i < s.Tags.size(); ++i) {
    json += (i ? ", {\"id\": \"" : "{\"id\": \"") + JsonEscaped(s.Tags[i].id) +
            "\", \"text\": \"" + JsonEscaped(s.Tags[i].text) + "\"}";
  }
  return json + "]";
}

// After the values, a line for the channel mask, if any, and one for each tag.
void PrintTags(const SoundInfo& s) {
  if (s.HasChannelMask) std::printf("channel mask 0x%08X\n", s.ChannelMask);
  for (const SoundTag& tag : s.Tags) {
    std::printf("%s: %s\n", TagLabel(tag.id).c_str(), Printable(tag.text).c_str());
  }
}

// The exact values, for scripts: one line after the panel's, then the
// tags, or JSON.
void PrintValues(const SoundInfo& s, bool json) {
  if (json) std::printf("{\"file\": \"%s\", ", JsonEscaped(s.FilePath).c_str());
  const char* format = json ? "\"type\": \"%s\", \"channels\": %d, \"rate\": %.10g, "
                              "\"bits\": %d, \"frames\": %d, \"seconds\": %.6f, \"bytes\": %d"
                            : "type=%s channels=%d rate=%.10g bits=%d frames=%d seconds=%.6f "
                              "bytes=%d";
  std::printf(format, TypeName(s.FileType), s.sd.numChannels, s.FramesPerSecond, s.sd.sampleSize,
              s.FramesInSound, s.SecsInSound, s.FileSize);
  if (json) {
    std::printf("%s}\n", JsonTags(s).c_str());
  } else {
    std::printf("\n");
    PrintTags(s);
  }
}

bool PrintInfo(const std::string& path, bool json, bool* printedBefore) {
  SoundInfo s;
  s.FilePath = path;
  ParseFilePath(&s);
  const OSErr err = ReadHeader(&s);
  if (err) {
    ReportFileError(path, err);
    return false;
  }
  GetSInfoStr(&s);
  if (!json) {
    if (*printedBefore) std::printf("\n");  // a blank line between files
    std::printf("%s\n%s\n%s\n%s, %d frames\n", s.fname.c_str(), s.sinfo.c_str(), s.ssize.c_str(),
                TypeName(s.FileType), s.FramesInSound);
  }
  *printedBefore = true;
  PrintValues(s, json);
  // What is there is shown; the file still counts as not read whole.
  if (s.Incomplete) ReportIncomplete(path, s);
  return !s.Incomplete;
}

}  // namespace

Command AddInfoCommand(CLI::App* tool) {
  struct Options {
    bool json = false;
    std::vector<std::string> files;
  };
  auto o = std::make_shared<Options>();
  CLI::App* cmd = tool->add_subcommand(
      "info", "show name, characteristics, duration, size, type, frames and tags of sound files");
  cmd->add_flag("--json", o->json, "print only the exact values, one JSON object a line");
  cmd->add_option("FILE", o->files, "sound files")->required();
  return {cmd, [o] {
            bool allRead = true;
            bool printed = false;
            for (const std::string& file : o->files) {
              allRead = PrintInfo(file, o->json, &printed) && allRead;
            }
            return allRead ? 0 : kExitFailed;
          }};
}

}  // namespace vz::cli
