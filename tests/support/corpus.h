// The real-sound corpus that tests/corpus/make_corpus.sh builds into the
// build folder, with sox's reading of every file.
#pragma once

#include <string>
#include <vector>

namespace vz::test {

struct CorpusEntry {
  std::string file;  // name inside CorpusDir()
  std::string type;  // wav, aiff, aifc
  double rate;
  int bits;
  int channels;
  long frames;
};

std::string CorpusDir();
std::string CorpusPath(const std::string& file);
// Empty when the corpus could not be made; tests then skip.
std::vector<CorpusEntry> LoadCorpusManifest();

// True where a test that cannot find its fixtures must fail, not skip.
bool FixturesRequired();

// Skips the running test with a message saying how to make the corpus; fails
// it instead where fixtures must exist (VEZAZI_REQUIRE_FIXTURES set, as CI
// sets it), so a missing corpus can never pass for a green run.
#define VZ_REQUIRE_CORPUS(manifest)                                                      \
  if ((manifest).empty()) {                                                              \
    const std::string why = "no real-sound corpus in " + ::vz::test::CorpusDir() +       \
                            "; make it with tests/corpus/make_corpus.sh (needs sox and " \
                            "Debian's alsa-utils, fb-music-high, openmpt123)";           \
    if (::vz::test::FixturesRequired()) FAIL() << why;                                   \
    GTEST_SKIP() << why;                                                                 \
  }

}  // namespace vz::test
