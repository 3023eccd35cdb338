// Folders walked, and output names compared, before any conversion starts.
#include "cli/convert_inputs.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "cli/report_printer.h"
#include "sound/dispatch.h"
#include "sound/failure_cause.h"
#include "sound/file_io.h"
#include "sound/stream_text.h"

namespace vz::cli {
namespace {

namespace fs = std::filesystem;

// How many leading bytes TypeOf reads and hands to TypeFromContents; a shorter file gives fewer,
// and `got` says how many.
constexpr std::size_t kHeadBytes = 64;

// The type a file's first bytes show; kTypeUnknown when it cannot be read
// or is no type vezazi reads.
std::int8_t TypeOf(const std::string& path) {
  std::int8_t type = kTypeUnknown;
  const SharedFile file = OpenFile(path, "rb");
  std::uint8_t head[kHeadBytes] = {};
  // A file that cannot be opened is passed on as zero bytes rather than returning early, so every
  // unreadable case takes the same path through TypeFromContents.
  const std::size_t got = file ? ReadSome(file.get(), head, sizeof head) : 0;
  if (TypeFromContents(head, got, &type) != kNoErr) return kTypeUnknown;
  return type;
}

// The three types the tool converts: Walk counts any other file as skipped, and
// RefuseSharedOutputs gives it no output name.
bool Readable(std::int8_t type) {
  return type == kTypeWAV || type == kTypeAIFF || type == kTypeKUV;
}

// One path for a file however it is spelled.
std::string SameFile(const std::string& path) {
  // Errors are ignored so a failing path still yields a string; weakly_canonical resolves the part
  // that exists, so an output folder not yet made still compares.
  std::error_code ignored;
  return fs::weakly_canonical(fs::absolute(path, ignored), ignored).string();
}

// The system error is noted only around this one report, and the failure is counted in the
// caller's tally.
void SayUnreadableFolder(const std::string& path, const std::error_code& err, int* failed) {
  NoteSystemError(err.value());
  ReportFileError(path, kFileNotFound);
  ForgetFailureCause();
  ++*failed;
}

// The sound files under `folder`, sorted, each with its place below it.
void Walk(const std::string& folder, const std::string& outputDir, ConvertInputs* inputs) {
  // Empty without -d, so no folder is skipped.
  const std::string skip = outputDir.empty() ? std::string() : SameFile(outputDir);
  std::vector<ConvertInput> found;
  std::error_code err;
  fs::recursive_directory_iterator walk(folder, err), end;
  // A folder that cannot be opened is reported once, and nothing under it is added.
  if (err) return SayUnreadableFolder(folder, err, &inputs->failed);
  // increment(err) puts a failure in err instead of throwing.
  for (; walk != end; walk.increment(err)) {
    if (err) {
      SayUnreadableFolder(walk->path().string(), err, &inputs->failed);
      continue;
    }
    const fs::directory_entry& entry = *walk;
    // A folder is never an input itself; disable_recursion_pending keeps the walk out of the
    // output folder while its siblings are still walked.
    if (entry.is_directory(err)) {
      // Outputs of an earlier run are not inputs of this one.
      if (SameFile(entry.path().string()) == skip) walk.disable_recursion_pending();
      continue;
    }
    // Anything neither a folder nor a regular file, such as a broken link or a device, is passed
    // over without being counted.
    if (!entry.is_regular_file(err)) continue;
    // The type is judged by content, not extension: a .wav holding something else counts as
    // skipped.
    if (!Readable(TypeOf(entry.path().string()))) {
      ++inputs->skipped;
      continue;
    }
    // For folder "music" and file "music/live/2019/a.wav" the place is "live/2019" and the mirror
    // "live/2019/"; a file directly in the folder gets "".
    const fs::path place = entry.path().lexically_relative(folder).parent_path();
    found.push_back({entry.path().string(), place.empty() ? "" : place.string() + "/"});
  }
  // An error left by the last increment is reported against the folder named.
  if (err) SayUnreadableFolder(folder, err, &inputs->failed);
  // Sorting by full path makes the order independent of the directory listing; each argument's
  // files still follow the previous argument's.
  std::sort(found.begin(), found.end(),
            [](const ConvertInput& a, const ConvertInput& b) { return a.path < b.path; });
  inputs->files.insert(inputs->files.end(), found.begin(), found.end());
}

}  // namespace

ConvertInputs GatherInputs(const std::vector<std::string>& args, bool recursive,
                           const std::string& outputDir) {
  ConvertInputs inputs;
  for (const std::string& arg : args) {
    std::error_code ignored;
    // Anything not a folder, including a path that does not exist, goes in as a file and fails
    // when it is converted.
    if (!fs::is_directory(arg, ignored)) {
      inputs.files.push_back({arg, ""});
    } else if (recursive) {
      Walk(arg, outputDir, &inputs);
    } else {
      PrintLine("%s: is a folder; -r converts the sound files in it\n", arg.c_str());
      ++inputs.failed;
    }
  }
  return inputs;
}

ConversionRequest RequestFor(const ConversionRequest& base, const ConvertInput& input) {
  ConversionRequest request = base;
  request.input = input.path;
  // With outputDir "out" and mirror "live/2019/" the folder becomes "out/live/2019/", and
  // newFolders grows by two, one per '/'.
  if (!request.outputDir.empty() && !input.mirror.empty()) {
    if (request.outputDir.back() != '/') request.outputDir += '/';
    request.outputDir += input.mirror;
    request.newFolders += static_cast<int>(std::count(input.mirror.begin(), input.mirror.end(), '/'));
  }
  return request;
}

int RefuseSharedOutputs(const ConversionRequest& base, std::vector<ConvertInput>* files) {
  // Each output name with the inputs that would become it; an input whose
  // type cannot be known now fails on its own later.
  std::map<std::string, std::vector<std::size_t>> byOutput;
  std::vector<std::string> outputs(files->size());
  for (std::size_t i = 0; i < files->size(); ++i) {
    const ConvertInput& f = (*files)[i];
    const std::int8_t type = TypeOf(f.path);
    if (!Readable(type)) continue;
    SoundInfo named;
    named.FilePath = f.path;
    ParseFilePath(&named);
    // Keyed by SameFile, so two spellings of one output path fall in one group.
    outputs[i] = ProposedOutput(RequestFor(base, f), named.fname, type);
    byOutput[SameFile(outputs[i])].push_back(i);
  }
  std::vector<bool> refused(files->size(), false);
  for (const auto& [output, inputs] : byOutput) {
    if (inputs.size() < 2) continue;
    for (const std::size_t i : inputs) {
      // The first input of a group names the second; every other names the first, so for inputs 2,
      // 5 and 7, input 2 names 5 while 5 and 7 name 2.
      const std::size_t other = inputs[i == inputs[0] ? 1 : 0];
      PrintLine("%s: refused: it and %s would both become %s\n", (*files)[i].path.c_str(),
                (*files)[other].path.c_str(), outputs[i].c_str());
      // Every input of a clash is refused; none is kept as the winner.
      refused[i] = true;
    }
  }
  // The inputs kept stay in their order.
  std::vector<ConvertInput> kept;
  for (std::size_t i = 0; i < files->size(); ++i) {
    if (!refused[i]) kept.push_back((*files)[i]);
  }
  const int count = static_cast<int>(files->size() - kept.size());
  *files = std::move(kept);
  return count;
}

}  // namespace vz::cli
