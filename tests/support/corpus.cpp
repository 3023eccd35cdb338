// Reading the corpus manifest.
#include "support/corpus.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vz::test {

std::string CorpusDir() {
  // The folder comes from VEZAZI_CORPUS_DIR, which the build defines.
  return VEZAZI_CORPUS_DIR;
}

std::string CorpusPath(const std::string& file) {
  return CorpusDir() + "/" + file;
}

// An unopenable manifest reads as no lines, so the result is empty. A row whose six
// whitespace-separated fields do not all parse is dropped.
std::vector<CorpusEntry> LoadCorpusManifest() {
  std::vector<CorpusEntry> entries;
  std::ifstream in(CorpusPath("MANIFEST.tsv"));
  std::string line;
  std::getline(in, line);  // column names
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    CorpusEntry e;
    fields >> e.file >> e.type >> e.rate >> e.bits >> e.channels >> e.frames;
    if (fields) entries.push_back(e);
  }
  return entries;
}

bool FixturesRequired() {
  const char* required = std::getenv("VEZAZI_REQUIRE_FIXTURES");
  // Unset, empty and "0" all mean fixtures are optional.
  return required && *required && std::string(required) != "0";
}

}  // namespace vz::test
