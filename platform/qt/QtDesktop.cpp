#include "platform/qt/QtDesktop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#include <iterator>

#include "BuildInfo.h"
#include "platform/qt/AlertBox.h"
#include "platform/qt/ModelName.h"
#include "platform/qt/PropertyListDownload.h"
#include "platform/qt/QtTimer.h"

namespace lumiwand::qt {
namespace {

constexpr const char* kSoundsBesideBinary = "../share/lumiwand/sounds";
constexpr auto kSoundBankSize = std::size(kSoundBankNames);

QUrl strictUrl(const std::string& text) {
  return QUrl(QString::fromStdString(text), QUrl::StrictMode);
}

}  // namespace

std::string defaultSoundsDir() {
  const QDir binary(QCoreApplication::applicationDirPath());
  return QDir::cleanPath(binary.filePath(kSoundsBesideBinary)).toStdString();
}

QtDesktop::QtDesktop(DesktopOptions options)
    : log_(standardLogOutput(), Log::Options{.verbose = options.verbose}) {
  const std::string directory = options.soundsDir.empty() ? defaultSoundsDir() : options.soundsDir;
  sounds_ = options.makePlayer(directory, [this](const std::string& line) { log(line); });
  logEvent("sounds " + std::to_string(sounds_->soundsFound()) + "/" +
           std::to_string(kSoundBankSize) + " " + sounds_->directory());
}

QtDesktop::~QtDesktop() = default;

// The controller writes the "play"/"stop" event lines itself, next to its decision.
void QtDesktop::playSound(const std::string& name) { sounds_->play(name); }
void QtDesktop::stopSound(const std::string& name) { sounds_->stop(name); }

bool QtDesktop::isSoundPlaying(const std::string& name) { return sounds_->isPlaying(name); }

std::unique_ptr<Timer> QtDesktop::scheduleRepeatingTimer(std::chrono::milliseconds interval,
                                                         std::function<void()> action) {
  return startRepeatingTimer(interval, std::move(action));
}

int QtDesktop::runAlert(const AlertRequest& alert) { return runAlertBox(alert); }

void QtDesktop::beep() { QApplication::beep(); }

bool QtDesktop::openUrl(const std::string& url) {
  const QUrl parsed = strictUrl(url);
  if (!parsed.isValid() || parsed.scheme().isEmpty()) return false;
  return QDesktopServices::openUrl(parsed);
}

bool QtDesktop::isValidUrl(const std::string& url) const {
  const QUrl parsed = strictUrl(url);
  return parsed.isValid() && !parsed.scheme().isEmpty();
}

std::string QtDesktop::bundleIdentifier() const { return build::kAppId; }
std::string QtDesktop::bundleVersion() const { return build::kVersion; }

void QtDesktop::downloadPropertyList(const std::string& url, PropertyListReply done) {
  if (!downloads_) downloads_ = std::make_unique<PropertyListDownloader>();
  downloads_->fetchPropertyList(url, std::move(done));
}

void QtDesktop::log(const std::string& line) { log_.write(systemLogMessage(line)); }

void QtDesktop::logEvent(const std::string& line) { log_.write(eventMessage(line)); }

std::string QtDesktop::modelName() const { return readModelName(); }

}  // namespace lumiwand::qt
