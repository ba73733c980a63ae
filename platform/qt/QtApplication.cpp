#include "platform/qt/QtApplication.h"

#include <QApplication>
#include <QMainWindow>
#include <cstdio>
#include <cstdlib>

#include "BuildInfo.h"
#include "platform/qt/CommandLine.h"
#include "platform/qt/ControllerHost.h"
#include "platform/qt/MainWindow.h"
#include "platform/qt/QtDesktop.h"
#include "platform/qt/SignalQuit.h"
#include "platform/qt/SystemLog.h"

namespace lumiwand::qt {
namespace {

constexpr const char* kApplicationName = "lumiwand";
constexpr const char* kOffscreenPlatform = "offscreen";
constexpr const char* kOffscreenNotice =
    "No display found (DISPLAY and WAYLAND_DISPLAY are unset): running on the offscreen "
    "platform";

bool isUnset(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr || *value == '\0';
}

// Without a display Qt aborts outright; the offscreen platform lets the blade run headless.
void fallBackToOffscreenWithoutDisplay() {
  if (isUnset("DISPLAY") && isUnset("WAYLAND_DISPLAY") && isUnset("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", kOffscreenPlatform);
    writeSystemLog(kOffscreenNotice);
  }
}

void printToStandardOutput(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

int runApplication(int argc, char** argv, const ControllerFactory& factory) {
  fallBackToOffscreenWithoutDisplay();
  QApplication app(argc, argv);
  QApplication::setApplicationName(kApplicationName);
  QApplication::setApplicationVersion(build::kVersion);
  QGuiApplication::setDesktopFileName(build::kAppId);
  QApplication::setWindowIcon(applicationIcon());
  // Installed early: a signal during start-up waits in the pipe and ends the first event loop.
  const SignalQuit signalQuit;

  const CommandLineResult parsed = parseCommandLine(QApplication::arguments(), build::kVersionUrl);
  if (const auto* print = std::get_if<PrintAndExit>(&parsed)) {
    printToStandardOutput(print->text);
    return EXIT_SUCCESS;
  }
  if (const auto* refuse = std::get_if<RefuseStart>(&parsed)) {
    writeStandardError(std::string(kApplicationName) + ": " + refuse->message);
    return kUsageExitCode;
  }
  const LaunchOptions& options = std::get<StartWith>(parsed).options;

  QtDesktop desktop(DesktopOptions{.soundsDir = options.soundsDir, .verbose = options.verbose});
  // The interface description is loaded first, as the controller's outlets point into it; the
  // controller goes first at the end.
  MainWindow window(desktop.preferences());
  desktop.attachView(&window);
  ControllerHost controller(factory, desktop, options, window);
  if (const std::string problem = controller.start(); !problem.empty()) {
    desktop.attachView(nullptr);
    writeStandardError(std::string(kApplicationName) + ": " + problem);
    return kUsageExitCode;
  }
  window.connectActions(controller);
  window.onReplayRequested(
      [&controller](const std::string& file) { return controller.replay(file); });
  window.onPreferencesChanged([&desktop] { desktop.applyPreferences(); });

  window.window().show();
  const int code = QApplication::exec();
  // Timers and outlets of the controller go before the window and the desktop they use.
  controller.stop();
  desktop.attachView(nullptr);
  return code;
}

}  // namespace lumiwand::qt
