// The live plot on the offscreen platform: drawn a tick at a time (as the window does, a few
// columns per tick), it shows exactly what it would show drawn from scratch, also after a change
// of theme. CTest runs this suite twice, at scale 1 and at scale 2.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPixmap>
#include <QRegion>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>

#include "tests/support/QtTestApplication.h"
#include "window/MotionPlot.h"

namespace lumiwand::qt {
namespace {

const auto* const kQt =
    ::testing::AddGlobalTestEnvironment(new lumiwand::testing::QtTestApplication<QApplication>);

constexpr QSize kPlotSize(420, 170);
// The pen's width beyond the series' left edge.
constexpr int kPenReach = 3;

// The columns up to where the series begin, and the pen beyond.
int leftEdgeColumns(const MotionPlot& plot) {
  return static_cast<int>(std::ceil(plot.seriesArea().left())) + kPenReach;
}

// A motion that exercises everything a tick may change: noise at rest, swings, strikes and hits
// (marks), and one jolt large enough to stretch the axis until it scrolls out of the window.
MotionFrame frameAt(int tick) {
  MotionFrame frame;
  frame.roll = 3 + tick % 2 + static_cast<int>(40 * std::sin(tick * 0.21));
  frame.tilt = -6 + static_cast<int>(25 * std::cos(tick * 0.13));
  frame.swing = (tick * 7) % 13 - 6;
  frame.jolt = tick % 3;
  frame.swung = tick % 17 == 5;
  if (tick % 29 == 11) frame.impact = Impact::kStrike;
  if (tick % 41 == 20) frame.impact = Impact::kHit;
  if (tick == 30) frame.jolt = 400;
  frame.lines = GestureLines{10, 90, 64};
  return frame;
}

// The dashes' phase carries on from ticks long gone, which a fresh plot never saw: where ticks
// scroll out, only the solid series is shown for comparison.
void hideDashedSeries(MotionPlot& plot) {
  SeriesColours colours = seriesColours(plot.palette());
  for (std::size_t s = 0; s < kSeries.size(); ++s) {
    if (kSeries[s].dash != Qt::SolidLine) colours[s] = Qt::transparent;
  }
  plot.overrideSeriesColours(colours);
}

QImage picture(MotionPlot& plot) {
  return plot.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Where two pictures differ right of column `from` (in logical pixels), for the failure message;
// empty when they match.
std::string differences(const QImage& a, const QImage& b, int from) {
  if (a.size() != b.size()) return "sizes differ";
  const int first = static_cast<int>(from * a.devicePixelRatio());
  std::string found;
  int count = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = first; x < a.width(); ++x) {
      if (a.pixel(x, y) == b.pixel(x, y)) continue;
      if (count++ == 0) {
        found = "first at " + std::to_string(x) + "," + std::to_string(y) + " (device pixels)";
      }
    }
  }
  return count == 0 ? found : std::to_string(count) + " pixels differ, " + found;
}

struct TapeCase {
  const char* name;
  int ticks;
  int ticksPerPaint;  // the window may miss paints when busy
  bool dashesShown;
};

// GoogleTest looks for this name.
void PrintTo(const TapeCase& c, std::ostream* out) {  // NOLINT(readability-identifier-naming)
  *out << c.name;
}
std::string caseName(const ::testing::TestParamInfo<TapeCase>& info) { return info.param.name; }

class LivePlot : public ::testing::TestWithParam<TapeCase> {};

TEST_P(LivePlot, DrawnTickByTickLooksAsDrawnAtOnce) {
  const TapeCase& c = GetParam();
  MotionPlot live;
  if (!c.dashesShown) hideDashedSeries(live);
  live.resize(kPlotSize);
  for (int tick = 0; tick < c.ticks; ++tick) {
    live.push(frameAt(tick));
    if (tick % c.ticksPerPaint == 0) (void)live.grab();
  }
  MotionPlot fresh;
  if (!c.dashesShown) hideDashedSeries(fresh);
  fresh.resize(kPlotSize);
  for (int tick = 0; tick < c.ticks; ++tick) fresh.push(frameAt(tick));

  // Once ticks scroll out, the plot's first columns show the segment from the tick before the
  // window running off the edge, where a fresh drawing starts the line with a cap.
  const int from =
      c.ticks > static_cast<int>(MotionPlotModel::kCapacity) ? leftEdgeColumns(fresh) : 0;
  EXPECT_EQ(differences(picture(live), picture(fresh), from), "");
}

INSTANTIATE_TEST_SUITE_P(Ticks, LivePlot,
                         ::testing::Values(TapeCase{"FillingTheWindow", 80, 1, true},
                                           TapeCase{"FillingTheWindowSkippingPaints", 80, 3, true},
                                           TapeCase{"ScrollingPastTheStripsEnd", 330, 1, false},
                                           TapeCase{"ScrollingSkippingPaints", 330, 4, false}),
                         caseName);

// Keeps what a shown widget would show on screen: each paint Qt sends it (for the region its
// updates asked for) is copied into an image of the screen, and nothing else is.
class ScreenCopy : public QObject {
 public:
  explicit ScreenCopy(QWidget& widget)
      : widget_(widget),
        screen_((QSizeF(widget.size()) * widget.devicePixelRatioF()).toSize(),
                QImage::Format_ARGB32) {
    screen_.setDevicePixelRatio(widget.devicePixelRatioF());
    screen_.fill(Qt::black);
    widget.installEventFilter(this);
  }
  int paints() const { return paints_; }
  // Copies what the paints so far painted.
  void copy() {
    copying_ = true;
    // render() puts the region's bounding rectangle at the offset given.
    widget_.render(&screen_, painted_.boundingRect().topLeft(), painted_);
    copying_ = false;
    painted_ = QRegion();
  }
  const QImage& image() const { return screen_; }

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint && !copying_) {
      ++paints_;
      painted_ += static_cast<QPaintEvent*>(event)->region();
    }
    return false;
  }

 private:
  QWidget& widget_;
  QImage screen_;
  QRegion painted_;
  bool copying_ = false;
  int paints_ = 0;
};

// A wave within the lines' scale while it is drawn, that scrolls out as the device rests.
MotionFrame waveThenRest(int tick) {
  constexpr int kWaveTicks = 30;
  MotionFrame frame;
  frame.lines = GestureLines{10, 90, 64};
  if (tick < kWaveTicks) {
    frame.roll = static_cast<int>(70 * std::sin(tick * 0.4));
    frame.tilt = static_cast<int>(-50 * std::sin(tick * 0.3));
    frame.jolt = tick % 9 == 4 ? 85 : 1;
    frame.swung = tick % 9 == 4;
    return frame;
  }
  frame.roll = 3 + tick % 2;
  frame.tilt = -6;
  return frame;
}

// What the screen shows, as the window paints it: a tick repaints only the rows its series
// cover now and covered before, so any row a tick changes must be among them.
TEST(LivePlotOnScreen, EveryTickRepaintsAllItChanges) {
  constexpr int kTicks = 160;  // the wave scrolls out of the window
  constexpr int kPaintDeadlineMs = 2000;
  MotionPlot live;
  hideDashedSeries(live);
  live.resize(kPlotSize);
  ScreenCopy screen(live);
  live.show();
  for (int tick = 0; tick < kTicks; ++tick) {
    live.push(waveThenRest(tick));
    const int before = screen.paints();
    QElapsedTimer waited;
    waited.start();
    while (screen.paints() == before && waited.elapsed() < kPaintDeadlineMs) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ASSERT_GT(screen.paints(), before) << "no paint for tick " << tick;
    screen.copy();
  }
  MotionPlot fresh;
  hideDashedSeries(fresh);
  fresh.resize(kPlotSize);
  for (int tick = 0; tick < kTicks; ++tick) fresh.push(waveThenRest(tick));
  EXPECT_EQ(differences(screen.image(), picture(fresh), leftEdgeColumns(fresh)), "");
}

// A dark theme chosen while the plot runs: what was drawn in the old colours goes with them.
TEST(LivePlotTheme, ASwitchOfThemeRepaintsEverythingInTheNewColours) {
  const QPalette light = QApplication::palette();
  QPalette dark = light;
  dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x24));
  dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
  dark.setColor(QPalette::WindowText, QColor(0xdd, 0xdd, 0xdd));
  dark.setColor(QPalette::Mid, QColor(0x60, 0x60, 0x66));
  dark.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
  dark.setColor(QPalette::Link, QColor(0x29, 0x80, 0xb9));
  dark.setColor(QPalette::LinkVisited, QColor(0x9b, 0x59, 0xb6));
  constexpr int kBefore = 50;
  constexpr int kAfter = 10;

  MotionPlot live;
  live.setPalette(light);
  live.resize(kPlotSize);
  for (int tick = 0; tick < kBefore + kAfter; ++tick) {
    if (tick == kBefore) live.setPalette(dark);
    live.push(frameAt(tick));
    (void)live.grab();
  }
  MotionPlot fresh;
  fresh.setPalette(dark);
  fresh.resize(kPlotSize);
  for (int tick = 0; tick < kBefore + kAfter; ++tick) fresh.push(frameAt(tick));
  EXPECT_EQ(differences(picture(live), picture(fresh), 0), "");
}

}  // namespace
}  // namespace lumiwand::qt
