#include "platform/qt/startup/BackgroundPreparer.h"

#include <QMetaObject>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/Log.h"

namespace lumiwand::qt {
namespace {

constexpr std::string_view kLogTopic = "replay";

}  // namespace

struct BackgroundPreparer::Mailbox {
  std::mutex mutex;
  // Posted to under the mutex, and cleared under it before the preparer goes, so that a thread
  // finishing just then never posts to a receiver being destroyed.
  QObject* receiver = nullptr;
  BackgroundPreparer* owner = nullptr;
};

BackgroundPreparer::BackgroundPreparer(ControllerPreparer preparer)
    : preparer_(std::move(preparer)),
      receiver_(std::make_unique<QObject>()),
      mailbox_(std::make_shared<Mailbox>()) {
  mailbox_->receiver = receiver_.get();
  mailbox_->owner = this;
}

BackgroundPreparer::~BackgroundPreparer() {
  stopLatest_.request_stop();
  const std::lock_guard lock(mailbox_->mutex);
  mailbox_->receiver = nullptr;
  mailbox_->owner = nullptr;
  // The receiver goes after this, and with it every factory posted to it and not yet handed
  // back.
}

void BackgroundPreparer::prepare(const LaunchOptions& options, Prepared prepared) {
  drop();
  const std::uint64_t request = latest_;
  prepared_ = std::move(prepared);
  auto job = [preparer = preparer_, options, mailbox = mailbox_, request,
              stop = stopLatest_.get_token()] {
    ControllerFactory factory = preparer(options, stop);
    const std::lock_guard lock(mailbox->mutex);
    if (mailbox->receiver == nullptr) return;
    QMetaObject::invokeMethod(
        mailbox->receiver,
        [owner = mailbox->owner, request, factory = std::move(factory)]() mutable {
          owner->deliver(request, std::move(factory));
        },
        Qt::QueuedConnection);
  };
  try {
    // Detached: the thread owns all it touches, and a read stuck in the kernel must not hold
    // the quit.
    std::thread(std::move(job)).detach();
  } catch (const std::system_error& error) {
    // No thread to spare (a low thread limit): better a pause than no recording at all.
    processLog().write({.level = LogLevel::kWarning,
                        .topic = kLogTopic,
                        .text = std::string("cannot start a thread to read the recording (") +
                                error.what() + "); reading it on the window's thread"});
    deliver(request, preparer_(options, stopLatest_.get_token()));
  }
}

void BackgroundPreparer::drop() {
  stopLatest_.request_stop();
  stopLatest_ = std::stop_source();
  ++latest_;
  prepared_ = nullptr;
}

void BackgroundPreparer::deliver(std::uint64_t request, ControllerFactory factory) {
  if (request != latest_ || !prepared_) return;  // replaced by a newer request: dropped
  const Prepared prepared = std::exchange(prepared_, nullptr);
  prepared(std::move(factory));
}

}  // namespace lumiwand::qt
