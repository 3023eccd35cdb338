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

// Skips the running test with a message saying how to make the corpus.
#define VZ_REQUIRE_CORPUS(manifest)                                            \
  if ((manifest).empty())                                                      \
  GTEST_SKIP() << "no real-sound corpus in " << ::vz::test::CorpusDir()        \
               << "; make it with tests/corpus/make_corpus.sh (needs sox and " \
                  "Debian's alsa-utils, fb-music-high, openmpt123)"

}  // namespace vz::test
