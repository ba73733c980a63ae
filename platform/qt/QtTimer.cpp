#include "platform/qt/QtTimer.h"

#include <QTimer>

namespace lumiwand::qt {
namespace {

class QtTimer final : public Timer {
 public:
  QtTimer(std::chrono::milliseconds interval, std::function<void()> action)
      : timer_(new QTimer), action_(std::make_shared<std::function<void()>>(std::move(action))) {
    timer_->setTimerType(interval <= kPreciseTimerUpTo ? Qt::PreciseTimer : Qt::CoarseTimer);
    // The lambda holds its own reference to the action, so the callback may drop this handle
    // (and with it the QtTimer) while it runs.
    QObject::connect(timer_, &QTimer::timeout, timer_, [action = action_] {
      const auto keepAlive = action;  // NOLINT(performance-unnecessary-copy-initialization)
      (*keepAlive)();
    });
    timer_->start(interval);
  }

  ~QtTimer() override { invalidate(); }

  void invalidate() override {
    if (timer_ == nullptr) return;
    timer_->stop();
    QObject::disconnect(timer_, nullptr, nullptr, nullptr);
    // Never delete a QTimer synchronously: this may be running inside its own timeout.
    timer_->deleteLater();
    timer_ = nullptr;
  }

  bool isValid() const override { return timer_ != nullptr; }

 private:
  QTimer* timer_;
  std::shared_ptr<std::function<void()>> action_;
};

}  // namespace

std::unique_ptr<Timer> startRepeatingTimer(std::chrono::milliseconds interval,
                                           std::function<void()> action) {
  return std::make_unique<QtTimer>(interval, std::move(action));
}

}  // namespace lumiwand::qt
