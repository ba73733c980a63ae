/*
 * Carries out a controller's requests with Qt and local services: sounds, alerts, addresses,
 * downloads, logging and what the window shows. Window state is stored first and then forwarded to
 * the attached view if there is one, so requests made before a view exists are replayed when
 * attachView gets one; motion frames are the exception and are not kept. Sound calls go to one
 * player, whose silent state is read again after a play or a playing query and turned into a
 * notice. An address given to xdg-open is answered through a callback from a watched child
 * process, while refusals found beforehand are answered at once.
 */
#include "platform/qt/QtDesktop.h"

#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <array>
#include <iterator>

#include "BuildInfo.h"
#include "platform/qt/AlertBox.h"
#include "platform/qt/ModelName.h"
#if defined(LUMIWAND_UPDATE_CHECK)
#include "platform/qt/PropertyListDownload.h"
#else
namespace lumiwand::qt {
// Never made: a build without the update check downloads nothing.
class PropertyListDownloader {};
}  // namespace lumiwand::qt
#endif
#include "platform/qt/QtTimer.h"
#include "platform/qt/UserTextTranslation.h"

namespace lumiwand::qt {
namespace {

constexpr const char* kSoundsBesideBinary = LUMIWAND_SOUNDS_BESIDE_BINARY;
constexpr auto kSoundBankSize = std::size(kSoundBankNames);
constexpr const char* kOpener = "xdg-open";
// QT_TRANSLATE_NOOP only marks the literal for extraction and yields it unchanged, so these
// constants hold source text. showNotice translates this one when it is shown.
constexpr const char* kSoundOffNotice = QT_TRANSLATE_NOOP(
    "Notice", "Sound is off: no sound device answers, or the sound server went away");
constexpr const char* kInvalidUrl = QT_TRANSLATE_NOOP("HandOff", "the address is not a valid URL");
constexpr const char* kNoOpener =
    QT_TRANSLATE_NOOP("HandOff", "no xdg-open on PATH (install xdg-utils)");
constexpr const char* kOpenerCrashed = QT_TRANSLATE_NOOP("HandOff", "xdg-open crashed");
constexpr const char* kOpenerFailed = QT_TRANSLATE_NOOP(
    "HandOff", "xdg-open exited with status %1 (no program for this kind of address)");
constexpr const char* kOpenerNotStarted =
    QT_TRANSLATE_NOOP("HandOff", "xdg-open could not be started: %1");
// Each entry repeats the context its text was marked with, since a translation is looked up by
// context and source text together.
constexpr std::array kDesktopTexts{
    UserText{"Notice", kSoundOffNotice},    UserText{"HandOff", kUrlRefused},
    UserText{"HandOff", kInvalidUrl},       UserText{"HandOff", kNoOpener},
    UserText{"HandOff", kOpenerCrashed},    UserText{"HandOff", kOpenerFailed},
    UserText{"HandOff", kOpenerNotStarted},
};

// The mail program that xdg-open starts outlives the hand-off, in the background or in the
// foreground: it must not write into pipes nobody reads (a helper that writes endlessly would
// fill our memory, and one that writes after we closed them would die of SIGPIPE), nor take
// the signals meant for us (Ctrl+C in our terminal, our process group ended at our quit). So
// it reads nothing, writes nowhere, and leads a session of its own.
void detachFromUs(QProcess& process) {
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  // Runs in the child between fork and exec, where only async-signal-safe calls are allowed;
  // setsid is one.
  process.setChildProcessModifier([] { ::setsid(); });
}

// Strict mode makes a malformed address invalid instead of repairing it: a '%' without two hex
// digits after it is an error here, where tolerant parsing would turn it into "%25".
QUrl strictUrl(const std::string& text) {
  return QUrl(QString::fromStdString(text), QUrl::StrictMode);
}

}  // namespace

// Needs the application object to exist, as the binary's directory comes from it. cleanPath works
// on the text alone, so "/opt/a/bin/../sounds" becomes "/opt/a/sounds" whether or not that
// directory exists.
std::string defaultSoundsDir() {
  const QDir binary(QCoreApplication::applicationDirPath());
  return QDir::cleanPath(binary.filePath(kSoundsBesideBinary)).toStdString();
}

QtDesktop::QtDesktop(const DesktopOptions& options)
    : log_(options.logOutput != nullptr ? *options.logOutput : standardLogOutput(),
           Log::Options{.verbose = options.verbose}),
      handOffs_(std::make_unique<QObject>()) {
  const std::string directory = options.soundsDir.empty() ? defaultSoundsDir() : options.soundsDir;
  // The player may warn while it is being made, so log_ has to be ready by now; the initializer
  // list sees to that. The volume can be applied only after this assignment.
  sounds_ = options.makePlayer(directory, [this](const std::string& line) { log(line); });
  logEvent("sounds " + std::to_string(sounds_->soundsFound()) + "/" +
           std::to_string(kSoundBankSize) + " " + sounds_->directory());
  applyPreferences();
  noteSoundState();
}

// Defined here because destroying downloads_ needs the complete PropertyListDownloader; the empty
// class above serves that in a build without the update check.
QtDesktop::~QtDesktop() = default;

// The controller writes the "play"/"stop" event lines itself, next to its decision.
void QtDesktop::playSound(const std::string& name) {
  sounds_->play(name);
  noteSoundState();
}

void QtDesktop::stopSound(const std::string& name) { sounds_->stop(name); }

bool QtDesktop::isSoundPlaying(const std::string& name) {
  const bool playing = sounds_->isPlaying(name);
  noteSoundState();
  return playing;
}

// Acts on changes only: going silent shows the notice once, repeated queries then return early,
// and the first one that finds sound again sends an empty text, which removes it.
void QtDesktop::noteSoundState() {
  const bool silent = sounds_->isSilent();
  if (silent == silent_) return;
  silent_ = silent;
  showNotice(Notice::kSound, silent ? kSoundOffNotice : "");
}

std::unique_ptr<Timer> QtDesktop::scheduleRepeatingTimer(std::chrono::milliseconds interval,
                                                         std::function<void()> action) {
  return startRepeatingTimer(interval, std::move(action));
}

int QtDesktop::runAlert(const AlertRequest& alert) {
  // The texts are translated in a copy, so the caller's request keeps its source texts.
  AlertRequest shown = alert;
  for (std::string* text : {&shown.messageText, &shown.defaultButton, &shown.alternateButton,
                            &shown.otherButton, &shown.informativeText, &shown.detailText}) {
    *text = translatedUserText(*text);
  }
  return runAlertBox(shown);
}

void QtDesktop::beep() { QApplication::beep(); }

bool QtDesktop::openUrl(const std::string& url) {
  const QUrl parsed = strictUrl(url);
  if (!parsed.isValid() || parsed.scheme().isEmpty()) return false;
  return QDesktopServices::openUrl(parsed);
}

bool QtDesktop::isValidUrl(const std::string& url) const {
  const QUrl parsed = strictUrl(url);
  // A relative reference such as "readme.txt" parses as valid, so the scheme is checked as well.
  return parsed.isValid() && !parsed.scheme().isEmpty();
}

std::string QtDesktop::bundleIdentifier() const { return build::kAppId; }
std::string QtDesktop::bundleVersion() const { return build::kVersion; }

void QtDesktop::downloadPropertyList(const std::string& url, PropertyListReply done) {
#if defined(LUMIWAND_UPDATE_CHECK)
  if (!downloads_) downloads_ = std::make_unique<PropertyListDownloader>();
  downloads_->fetchPropertyList(url, std::move(done));
#else
  // Built without the update check: nothing here reaches the network.
  (void)url;
  // Answers before this method returns, so a caller must be ready for its callback to run inside
  // the call.
  done(std::nullopt);
#endif
}

void QtDesktop::log(const std::string& line) { log_.write(systemLogMessage(line)); }

void QtDesktop::logEvent(const std::string& line) { log_.write(eventMessage(line)); }

std::string QtDesktop::modelName() const { return readModelName(); }

}  // namespace lumiwand::qt

namespace lumiwand::qt {

void QtDesktop::showNotice(Notice topic, const std::string& text) {
  if (text.empty()) {
    notices_.erase(topic);
  } else {
    // Stored already translated, so attachView passes it on as it is.
    notices_[topic] = translatedUserText(text);
  }
  if (view_ != nullptr) view_->showNotice(topic, text.empty() ? text : notices_[topic]);
}

void QtDesktop::showMotion(const MotionFrame& frame) {
  if (view_ != nullptr) view_->showMotion(frame);
}

void QtDesktop::showGlow(int level, int fadeMs) {
  glow_ = GlowRequest{level, fadeMs};
  if (view_ != nullptr) view_->showGlow(level, fadeMs);
}

void QtDesktop::offerDemo(bool offered) {
  demoOffered_ = offered;
  if (view_ != nullptr) view_->offerDemo(offered);
  // The listener hears of the change even while no view is attached.
  if (demoListener_) demoListener_(offered);
}

void QtDesktop::showSensorInUse(const std::string& name) {
  sensorInUse_ = name;
  if (view_ != nullptr) view_->showSensorInUse(name);
}

void QtDesktop::showUpdateCheckRunning(bool running) {
  updateCheckRunning_ = running;
  if (view_ != nullptr) view_->showUpdateCheckRunning(running);
}

void QtDesktop::offerReplayAgain(const std::string& file) {
  replayAgainFile_ = file;
  if (view_ != nullptr) view_->offerReplayAgain(file);
}

// Null detaches the view but keeps the stored state for the next one. A glow is replayed only if
// one was ever requested, and with its full fade time.
void QtDesktop::attachView(WindowView* view) {
  view_ = view;
  if (view_ == nullptr) return;
  for (const auto& [topic, text] : notices_) view_->showNotice(topic, text);
  view_->offerDemo(demoOffered_);
  view_->offerReplayAgain(replayAgainFile_);
  view_->showUpdateCheckRunning(updateCheckRunning_);
  view_->showSensorInUse(sensorInUse_);
  if (glow_) view_->showGlow(glow_->level, glow_->fadeMs);
}

void QtDesktop::applyPreferences() { sounds_->setVolume(preferences_.soundVolume()); }

bool QtDesktop::copyToClipboard(const std::string& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  clipboard->setText(QString::fromStdString(text));
  return true;
}

void QtDesktop::handOffUrl(const std::string& url, std::function<void(const HandOff&)> done) {
  if (!isValidUrl(url)) {
    done(HandOff{false, kInvalidUrl});
    return;
  }
  const QString opener = QStandardPaths::findExecutable(kOpener);
  if (opener.isEmpty()) {
    done(HandOff{false, kNoOpener});
    return;
  }
  // xdg-open answers only through its exit status, so it runs as a child we watch without
  // waiting for it; the address goes as one argument, exactly as built (already escaped).
  auto* process = new QProcess(handOffs_.get());
  detachFromUs(*process);
  auto answer = std::make_shared<std::function<void(const HandOff&)>>(std::move(done));
  // All three outcomes below share one answer, so the first to arrive wins. The callback is moved
  // out and cleared before it is called, so a second outcome finds it empty. A process still
  // running is not deleted here, because deleting a QProcess kills its child.
  const auto finish = [answer, process](const HandOff& result) {
    if (!*answer) return;
    auto callback = std::move(*answer);
    *answer = nullptr;
    callback(result);
    if (process->state() == QProcess::NotRunning) process->deleteLater();
  };
  QObject::connect(process, &QProcess::finished, process,
                   [finish, process](int code, QProcess::ExitStatus status) {
                     // Checked before the exit code, which means nothing after a crash.
                     if (status != QProcess::NormalExit) {
                       finish(HandOff{false, kOpenerCrashed});
                     } else if (code != 0) {
                       finish(HandOff{false, fillUserText(kOpenerFailed, {std::to_string(code)})});
                     } else {
                       finish(HandOff{true, {}});
                     }
                     // Still needed when the time limit has already answered: finish then returns
                     // early and leaves the process undeleted.
                     process->deleteLater();
                   });
  QObject::connect(
      process, &QProcess::errorOccurred, process, [finish, process](QProcess::ProcessError error) {
        // Other errors are left to the finished signal, which also follows a crash. After a failed
        // start no finished signal comes, so this handler must answer.
        if (error != QProcess::FailedToStart) return;
        finish(HandOff{false,
                       fillUserText(kOpenerNotStarted, {process->errorString().toStdString()})});
        process->deleteLater();
      });
  // With the process as context, the timer is dropped once the process is deleted. If it fires,
  // success is reported and the child runs on.
  QTimer::singleShot(kHandOffBoundMs, process, [this, finish] {
    log("xdg-open is still running after " + std::to_string(kHandOffBoundMs / 1000) +
        " s; taking that as a program holding the address");
    finish(HandOff{true, {}});
  });
  // Started last, so that no signal can come before its handler is connected.
  process->start(opener, {QString::fromStdString(url)});
}

std::span<const UserText> desktopTexts() { return kDesktopTexts; }

}  // namespace lumiwand::qt
