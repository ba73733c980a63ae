#include "platform/qt/startup/QtApplication.h"

#include <QApplication>
#include <QMainWindow>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "BuildInfo.h"
#include "platform/Log.h"
#include "platform/QueuedLogOutput.h"
#include "platform/qt/ArgumentText.h"
#include "platform/qt/CommandLine.h"
#include "platform/qt/ProcessGuards.h"
#include "platform/qt/QtDesktop.h"
#include "platform/qt/SignalQuit.h"
#include "platform/qt/SystemLog.h"
#include "platform/qt/startup/ControllerHost.h"
#include "platform/qt/startup/RecordingMenu.h"
#include "platform/qt/startup/SensorArrivalWatch.h"
#include "platform/qt/startup/Translations.h"
#include "window/HelpMenu.h"
#include "window/MainWindow.h"

namespace lumiwand::qt {
namespace {

constexpr const char* kApplicationName = "lumiwand";
constexpr const char* kSoundsTopic = "sounds";
constexpr const char* kOffscreenPlatform = "offscreen";
// Where the kernel puts input nodes; a controller switched on adds one.
constexpr const char* kInputNodes = "/dev/input";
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
  // Nothing is left to tell a closed standard output that it missed the text.
  (void)std::fwrite(text.data(), 1, text.size(), stdout);
  (void)std::fflush(stdout);
}

// File names among them reach the file system byte for byte, whatever their encoding.
QStringList argumentList(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << argumentText(argv[i]);
  return arguments;
}

// Standard error's two lines for a start refused for its arguments.
void refuseStart(const std::string& problem) {
  writeStandardError(refusalFirstLine(kApplicationName, problem));
  writeStandardError(refusalHintLine(kApplicationName));
}

}  // namespace

int runApplication(int argc, char** argv, const ControllerFactory& factory) {
  return runApplication(argc, argv, preparedInPlace(factory));
}

int runApplication(int argc, char** argv, const ControllerPreparer& preparer) {
  if (!openClosedStandardDescriptors()) return EXIT_FAILURE;
  endOnQuitSignalsUntilRunning();
  surviveBrokenPipes();
  surviveFileSizeLimit();
  // No line of the log waits for its reader on the window's thread; the queue goes last, so
  // that the lines of everything made below are still written (within its bound).
  QueuedLogOutput logQueue(standardLogOutput());
  Log startLog(logQueue, Log::Options{.collapseRepeats = false});
  const ScopedProcessLog startLogInstalled(startLog);
  QCoreApplication::setApplicationName(kApplicationName);
  QCoreApplication::setApplicationVersion(build::kVersion);
  declareUserTexts(desktopTexts());

  // --help and --version answer before the application object exists, which needs a display.
  // Anything else is parsed again below, once Qt has taken its own options (-platform, ...).
  // The help speaks the user's language: translations need an application object, and a core
  // one needs no display; only a run that prints makes one, so a start loads them once.
  if (std::holds_alternative<PrintAndExit>(
          parseCommandLine(argumentList(argc, argv), build::kVersionUrl))) {
    const QCoreApplication helpOnly(argc, argv);
    installTranslations();
    const CommandLineResult translated =
        parseCommandLine(argumentList(argc, argv), build::kVersionUrl);
    printToStandardOutput(std::get<PrintAndExit>(translated).text);
    return EXIT_SUCCESS;
  }

  fallBackToOffscreenWithoutDisplay();
  QApplication app(argc, argv);
  QApplication::setApplicationName(kApplicationName);
  QApplication::setApplicationVersion(build::kVersion);
  QGuiApplication::setDesktopFileName(build::kAppId);
  installTranslations();

  // The application object took its own options (-platform, ...) out of argc and argv.
  const CommandLineResult parsed = parseCommandLine(argumentList(argc, argv), build::kVersionUrl);
  if (const auto* print = std::get_if<PrintAndExit>(&parsed)) {
    printToStandardOutput(print->text);
    return EXIT_SUCCESS;
  }
  if (const auto* refuse = std::get_if<RefuseStart>(&parsed)) {
    refuseStart(refuse->message);
    return kUsageExitCode;
  }
  const LaunchOptions& options = std::get<StartWith>(parsed).options;
  if (const std::string& notice = std::get<StartWith>(parsed).notice; !notice.empty()) {
    processLog().write({LogLevel::kWarning, LogStream::kSystemLog, kSoundsTopic, notice});
  }

  QtDesktop desktop(DesktopOptions{
      .soundsDir = options.soundsDir, .verbose = options.verbose, .logOutput = &logQueue});
  // Declared before the controller, so that it goes after it: the controller's outlets point
  // into it.
  std::unique_ptr<MainWindow> window;
  // The controller starts first: its init plays the start sound, which should not wait for the
  // fonts and the interface description (tens of milliseconds, far more on a busy machine).
  // What it tells the view meanwhile, the desktop keeps until the window is there.
  ControllerHost controller(preparer, desktop, options);
  // While the demo is offered, no sensor answers: a controller switched on later starts a new run.
  SensorArrivalWatch arrivals(
      kInputNodes, [&controller] { return controller.findSensor(); },
      [&controller, &desktop](const std::string& name) {
        if (const std::string problem = controller.startOnSensor(name); !problem.empty()) {
          desktop.log("Could not start on " + name + ": " + problem);
        }
      });
  desktop.onDemoOffered([&arrivals](bool offered) { arrivals.setWatching(offered); });
  const std::string problem = controller.start();
  if (problem.empty() && !controller.output().empty()) {
    printToStandardOutput(controller.output());
    return EXIT_SUCCESS;
  }
  if (!problem.empty()) {
    refuseStart(problem);
    return kUsageExitCode;
  }
  QApplication::setWindowIcon(applicationIcon());
  window = std::make_unique<MainWindow>(desktop.preferences());
  if constexpr (!build::kUpdateCheck) window->leaveOutUpdateCheck();
  desktop.attachView(window.get());
  controller.attachWindow(*window);
  window->connectActions(controller);
  window->onReplayRequested([&controller](const std::string& file, MainWindow::ReplayDone done) {
    controller.replay(file, std::move(done));
  });
  window->onPreferencesChanged([&desktop] { desktop.applyPreferences(); });
  // The help goes to the desktop as the report does, so a desktop that cannot show it is told.
  window->helpMenu().useHandOff(
      [&desktop](const std::string& url, std::function<void(const HandOff&)> done) {
        desktop.handOffUrl(url, std::move(done));
      });
  new RecordingMenu(window->recordMotionAction(), window->window(), controller);

  window->window().show();
  // Only now can a signal's request to quit be read; until here it ended the process at once.
  const SignalQuit signalQuit;
  const int code = QApplication::exec();
  // Timers and outlets of the controller go before the window and the desktop they use, and
  // the hardware it holds is given back (the keyboard light's level) while the D-Bus
  // machinery that may carry it still runs: it goes with the application object.
  controller.stop();
  desktop.onDemoOffered({});
  desktop.attachView(nullptr);
  return code;
}

}  // namespace lumiwand::qt
