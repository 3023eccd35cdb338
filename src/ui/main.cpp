// vezazi: the window. Files named on the command line are queued for
// playing, as if dropped on the Play button.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "codec/kuv_format.h"
#include "engine/file_queues.h"
#include "platform/report.h"
#include "ui/main_window.h"
#include "ui/main_window_proc.h"
#include "ui/qt_window_services.h"

namespace {

// How long a conversion still running at the end may take to finish its
// block and write its header before the process ends anyway.
constexpr int kWorkersGraceMs = 3000;

bool CanOpenWindow() {
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

vz::DropFiles CommandLineFiles(int argc, char** argv) {
  vz::DropFiles drop;
  for (int i = 1; i < argc; ++i) {
    std::error_code error;
    const auto full = std::filesystem::absolute(argv[i], error);
    drop.names.push_back(error ? argv[i] : full.string());
  }
  // A point inside the Play button.
  drop.x = 30;
  drop.y = 76;
  return drop;
}

}  // namespace

int main(int argc, char** argv) {
  if (!CanOpenWindow()) {
    std::fprintf(stderr,
                 "vezazi: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are "
                 "unset).\nRun it under a virtual display:  xvfb-run -a %s\n",
                 argv[0]);
    return 1;
  }
  QApplication app(argc, argv);
  // The desktop entry gives the window its icon and name on Wayland.
  QApplication::setDesktopFileName("vezazi");
  // Only closing the main window ends the program, in its own order.
  app.setQuitOnLastWindowClosed(false);
  vz::InstallKUVFormat();

  auto services = std::make_shared<vz::QtWindowServices>();
  vz::InstallWindowServices(services);
  vz::SetReportHandler([services](const std::string& title, const std::string& text) {
    services->Report(title, text);
  });

  int code = 0;
  {
    vz::MainWindow window(services);
    window.ShowCentred();
    const vz::DropFiles files = CommandLineFiles(argc, argv);
    if (!files.names.empty()) {
      vz::kuvWndProc(window, vz::WM_DROPFILES, reinterpret_cast<vz::WParam>(&files), 0);
    }
    code = app.exec();
    services->Shutdown();
  }
  // The workers have been told to stop. One still running after the grace
  // time may hold state that tearing the program down would pull away from
  // under it, so then the process ends without tearing anything down.
  if (!vz::WaitForWorkersToEnd(kWorkersGraceMs)) {
    std::fflush(nullptr);
    std::_Exit(code);
  }
  vz::SetReportHandler({});
  vz::InstallWindowServices(nullptr);
  return code;
}
