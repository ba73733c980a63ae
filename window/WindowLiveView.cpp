#include "window/WindowLiveView.h"

#include <QAbstractButton>
#include <QEvent>

#include "ui_MainWindow.h"
#include "window/BladeGlow.h"
#include "window/MotionPlot.h"
#include "window/StatusLine.h"

namespace lumiwand::qt {
namespace {

// Lights the blade while the power control is both on and enabled, whichever of the two changed
// last: a new controller may tick it while it is still locked from a failed run, then unlock it.
class BladeFollower : public QObject {
 public:
  BladeFollower(QAbstractButton* power, BladeGlow* blade) : QObject(power), blade_(blade) {
    power->installEventFilter(this);
    QObject::connect(power, &QAbstractButton::toggled, this, [this, power] { follow(power); });
    follow(power);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::EnabledChange) follow(static_cast<QAbstractButton*>(watched));
    return false;
  }

 private:
  void follow(const QAbstractButton* power) {
    blade_->setLit(power->isChecked() && power->isEnabled());
  }

  BladeGlow* blade_;
};

class ShownLiveView : public WindowLiveView {
 public:
  ShownLiveView(Ui::MainWindow& ui, bool glowEnabled, const LiveViewRequests& requests)
      : plot_(ui.motionPlot), blade_(ui.blade), statusLine_(ui.statusLine) {
    blade_->setGlowEnabled(glowEnabled);
    // The blade shows the power state the controller sets, whichever way it got there.
    new BladeFollower(ui.powerSwitch, blade_);
    QObject::connect(&statusLine_->demoButton(), &QAbstractButton::clicked, statusLine_,
                     requests.demoWanted);
    QObject::connect(&statusLine_->playAgainButton(), &QAbstractButton::clicked, statusLine_,
                     requests.replayAgainWanted);
  }

  void showNotice(Notice topic, const std::string& text) override {
    statusLine_->setNotice(topic, text);
  }
  void showMotion(const MotionFrame& frame) override { plot_->push(frame); }
  void showGlow(int level, int fadeMs) override { blade_->request(level, fadeMs); }
  void offerDemo(bool offered) override { statusLine_->setDemoOffered(offered); }
  void offerReplayAgain(bool offered) override { statusLine_->setReplayAgainOffered(offered); }
  void showLoading(bool loading) override { statusLine_->setLoading(loading); }
  void setGlowEnabled(bool enabled) override { blade_->setGlowEnabled(enabled); }
  void setBladeColour(Rgb colour) override { blade_->setColour(colour); }
  void restart() override {
    plot_->clear();
    blade_->restartFlashCount();
  }

 private:
  MotionPlot* plot_;  // the three widgets are owned by the window
  BladeGlow* blade_;
  StatusLine* statusLine_;
};

}  // namespace

std::unique_ptr<WindowLiveView> makeWindowLiveView(Ui::MainWindow& ui, bool glowEnabled,
                                                   const LiveViewRequests& requests) {
  return std::make_unique<ShownLiveView>(ui, glowEnabled, requests);
}

}  // namespace lumiwand::qt
