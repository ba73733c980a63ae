#include <QWidget>

#include "ui_MainWindow.h"
#include "window/WindowLiveView.h"

namespace lumiwand::qt {
namespace {

// The window as it is without its live view: what a tick costs here is the readouts, the sound
// and the light, and nothing the plot, the blade or the status line would add.
class LeftOutLiveView : public WindowLiveView {
 public:
  explicit LeftOutLiveView(Ui::MainWindow& ui) {
    // Deleted widgets leave their layouts; the pointers go too, so a stray use fails loudly.
    delete ui.motionPlot;
    delete ui.blade;
    delete ui.statusLine;
    ui.motionPlot = nullptr;
    ui.blade = nullptr;
    ui.statusLine = nullptr;
  }

  void showNotice(Notice /*topic*/, const std::string& /*text*/) override {}
  void showMotion(const MotionFrame& /*frame*/) override {}
  void showGlow(int /*level*/, int /*fadeMs*/) override {}
  void offerDemo(bool /*offered*/) override {}
  void offerReplayAgain(bool /*offered*/) override {}
  void showLoading(bool /*loading*/) override {}
  void setGlowEnabled(bool /*enabled*/) override {}
  void setBladeColour(Rgb /*colour*/) override {}
  void restart() override {}
};

}  // namespace

std::unique_ptr<WindowLiveView> makeWindowLiveView(Ui::MainWindow& ui, bool /*glowEnabled*/,
                                                   const LiveViewRequests& /*requests*/) {
  return std::make_unique<LeftOutLiveView>(ui);
}

}  // namespace lumiwand::qt
