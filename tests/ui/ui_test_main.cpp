// The window tests' entry: a Qt application on the offscreen platform and
// audio on SDL's dummy driver, with a private runtime folder, that refuses to run without a font
// (Qt would otherwise draw empty boxes and every text check would be void).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <cstdio>
#include <string>

#include "codec/kuv_format.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The real audio device, on SDL's driver that plays into nothing in real
  // time: no sound card needed.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::string runtime = "/tmp/vezazi-ui-test-XXXXXX";
  if (!mkdtemp(runtime.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);  // mkdtemp makes it 0700
  QApplication app(argc, argv);
  if (QFontDatabase::families().isEmpty() ||
      QFontMetrics(QApplication::font()).horizontalAdvance("Convert") <= 0) {
    std::fprintf(stderr, "No font found: install fonts-dejavu-core.\n");
    return 1;
  }
  std::printf("Font: %s\n", qPrintable(QFontInfo(QApplication::font()).family()));
  vz::InstallKUVFormat();
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  rmdir(runtime.c_str());
  return result;
}
