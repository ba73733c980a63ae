// A huge window cannot cost memory without bound: a remembered geometry is fitted to the screens
// present, and the plot's buffers, which follow its size, never outgrow its screen. On the
// offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <cstdlib>

#include "platform/qt/MainWindow.h"
#include "platform/qt/MotionPlot.h"
#include "platform/qt/Preferences.h"
#include "platform/qt/WindowPlacement.h"
#include "tests/support/QtTestApplication.h"

namespace lumiwand::qt {
namespace {

// GoogleTest takes ownership of the environment and sets it up before the first test runs. It
// wraps a QApplication rather than the plain core application because the tests below create
// widgets.
const auto* const kQt =
    ::testing::AddGlobalTestEnvironment(new lumiwand::testing::QtTestApplication<QApplication>);

// Wider and taller than both screens in the table, yet far below Qt's own widget size limit of
// 16777215, so Qt does not clip it first.
constexpr int kHuge = 20000;

struct PlacementCase {
  const char* name;
  QRect remembered;
  QList<QRect> screens;
  QSize minimum;
  QRect placed;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the case's name in a
// failure instead of a dump of its bytes.
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class PlaceOnScreens : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlaceOnScreens, FitsTheRememberedGeometry) {
  const PlacementCase& c = GetParam();
  EXPECT_EQ(placeOnScreens(c.remembered, c.screens, c.minimum), c.placed);
}

// The two screens share the edge at x = 1366 without gap or overlap, since a QRect of width 1366
// starting at 0 ends at pixel 1365.
const QRect kLaptop(0, 0, 1366, 768);
const QRect kBeside(1366, 0, 1920, 1080);
const QSize kMinimum(400, 380);

// Moves keep the size where it fits: a 600x500 window at (1200, 600) ends at x = 1366 - 600 = 766
// and y = 768 - 500 = 268. Across both screens, a window from x = 1000 to 2000 has 366 columns on
// the first and 634 on the second, so it goes to the second and starts at 1366. The minimum
// outranks the screen, so 400x380 may hang over one of 320x240, and an empty screen list returns
// even a huge rectangle unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceOnScreens,
    ::testing::Values(
        PlacementCase{
            "fits_as_it_is", {100, 50, 600, 500}, {kLaptop}, kMinimum, {100, 50, 600, 500}},
        PlacementCase{
            "huge_shrinks_to_the_screen", {0, 0, kHuge, kHuge}, {kLaptop}, kMinimum, kLaptop},
        PlacementCase{"too_small_grows_to_the_minimum",
                      {10, 10, 50, 40},
                      {kLaptop},
                      kMinimum,
                      {10, 10, 400, 380}},
        PlacementCase{"hanging_over_the_edge_moves_back",
                      {1200, 600, 600, 500},
                      {kLaptop},
                      kMinimum,
                      {766, 268, 600, 500}},
        PlacementCase{"on_an_unplugged_screen_comes_to_the_first",
                      {3500, 200, 600, 500},
                      {kLaptop},
                      kMinimum,
                      {766, 200, 600, 500}},
        PlacementCase{
            "left_of_every_screen", {-5000, -40, 600, 500}, {kLaptop}, kMinimum, {0, 0, 600, 500}},
        PlacementCase{"stays_on_the_screen_it_overlaps_most",
                      {2000, 100, 800, 600},
                      {kLaptop, kBeside},
                      kMinimum,
                      {2000, 100, 800, 600}},
        PlacementCase{"across_two_screens_goes_to_the_larger_share",
                      {1000, 100, 1000, 600},
                      {kLaptop, kBeside},
                      kMinimum,
                      {1366, 100, 1000, 600}},
        PlacementCase{"huge_on_the_second_screen_fills_it",
                      {1500, 0, kHuge, kHuge},
                      {kLaptop, kBeside},
                      kMinimum,
                      kBeside},
        PlacementCase{"the_minimum_wins_over_a_tiny_screen",
                      {0, 0, 800, 600},
                      {{0, 0, 320, 240}},
                      kMinimum,
                      {0, 0, 400, 380}},
        PlacementCase{"without_screens_nothing_changes",
                      {5, 5, kHuge, kHuge},
                      {},
                      kMinimum,
                      {5, 5, kHuge, kHuge}}),
    [](const auto& tested) { return std::string(tested.param.name); });

class HugeWindow : public ::testing::Test {
 protected:
  // Runs before the test body, so the variable is already set when a test constructs its
  // Preferences.
  void SetUp() override {
    ASSERT_TRUE(config.isValid());
    ::setenv("XDG_CONFIG_HOME", config.path().toStdString().c_str(), 1);
  }
  // Each test gets a fresh fixture and so its own folder, which is deleted along with it.
  QTemporaryDir config;
};

TEST_F(HugeWindow, ARememberedGeometryOpensOnTheScreenAtLeastAtTheMinimum) {
  // Never shown; it only serves to produce geometry bytes in the format of saveGeometry.
  QWidget stretched;
  stretched.setGeometry(-300, -300, kHuge, kHuge);
  Preferences preferences;
  // Has to come before the MainWindow is constructed, because the test checks the placement
  // straight after construction.
  preferences.setWindowGeometry(stretched.saveGeometry());

  MainWindow window(preferences);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect placed(window.window().pos(), window.window().size());
  EXPECT_TRUE(screen.contains(placed))
      << placed.width() << "x" << placed.height() << " at " << placed.x() << "," << placed.y();
  const QSize minimum = window.window().minimumSizeHint();
  // The expected minimum is capped at the screen's size; otherwise a screen smaller than the hint
  // would contradict the containment check above.
  EXPECT_GE(placed.width(), std::min(minimum.width(), screen.width()));
  EXPECT_GE(placed.height(), std::min(minimum.height(), screen.height()));
}

TEST_F(HugeWindow, TheWindowNeverOutgrowsTheScreens) {
  Preferences preferences;
  MainWindow window(preferences);
  window.window().resize(kHuge, kHuge);
  // Uniting with a null rectangle yields the other one, so the loop needs no special first step.
  // The result is the bounding box of the whole desktop.
  QRect all;
  for (const QScreen* screen : QGuiApplication::screens()) all = all.united(screen->geometry());
  EXPECT_LE(window.window().width(), all.width());
  EXPECT_LE(window.window().height(), all.height());
}

TEST_F(HugeWindow, ThePlotNeverOutgrowsItsScreen) {
  MotionPlot plot;
  // Resized before it is shown, so the limit is checked on a size requested before the plot was
  // ever visible.
  plot.resize(kHuge, kHuge);
  plot.show();
  const QSize screen = plot.screen()->size();
  EXPECT_LE(plot.width(), screen.width());
  EXPECT_LE(plot.height(), screen.height());
}

}  // namespace
}  // namespace lumiwand::qt
