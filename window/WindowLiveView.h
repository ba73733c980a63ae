#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Desktop.h"
#include "platform/Rgb.h"

namespace Ui {
class MainWindow;
}  // namespace Ui

namespace lumiwand::qt {

// The part of the main window that follows a run as it happens: the motion plot, the blade's
// glow and the status line. The build chooses its source: WindowLiveView.cpp shows them;
// WindowLiveViewLeftOut.cpp (LUMIWAND_LIVE_VIEW=OFF, the peer the bench measures the view's cost
// against) takes them out of the window and drops what the ticks send them.
class WindowLiveView {
 public:
  WindowLiveView() = default;
  virtual ~WindowLiveView() = default;
  WindowLiveView(const WindowLiveView&) = delete;
  WindowLiveView& operator=(const WindowLiveView&) = delete;

  virtual void showNotice(Notice topic, const std::string& text) = 0;
  virtual void showMotion(const MotionFrame& frame) = 0;
  virtual void showGlow(int level, int fadeMs) = 0;
  virtual void offerDemo(bool offered) = 0;
  // "Play again" once a replay has ended.
  virtual void offerReplayAgain(bool offered) = 0;
  // "Loading…" over every notice while a recording chosen in the window loads.
  virtual void showLoading(bool loading) = 0;
  virtual void setGlowEnabled(bool enabled) = 0;
  virtual void setBladeColour(Rgb colour) = 0;
  // A new run: the plot's history and the blade's count of flashes start from none.
  virtual void restart() = 0;
};

// What the user asks of the live view's buttons.
struct LiveViewRequests {
  std::function<void()> demoWanted;
  std::function<void()> replayAgainWanted;
};

// Takes over the widgets setupUi made in `ui`, which outlives the view.
std::unique_ptr<WindowLiveView> makeWindowLiveView(Ui::MainWindow& ui, bool glowEnabled,
                                                   const LiveViewRequests& requests);

}  // namespace lumiwand::qt
