// A huge window cannot cost memory without bound: a remembered geometry is fitted to the screens
// present, and the plot's buffers, which follow its size, never outgrow its screen; the window
// is never smaller than its content. On the offscreen platform, with a screen of its usual size
// and a small one beside it (SmallScreenTest.cpp, in this suite too, looks at the small one).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/qt/Preferences.h"
#include "tests/support/QtTestApplication.h"
#include "tests/window/WindowFit.h"
#include "window/MainWindow.h"
#include "window/MotionPlot.h"
#include "window/ReadoutRows.h"
#include "window/WindowPlacement.h"

namespace lumiwand::qt {
namespace {

using windowfit::expectContentWithoutOverlap;
using windowfit::readoutsInOneRow;
using windowfit::showAtMinimum;
using HugeWindow = windowfit::OwnConfig;
using MinimumSize = windowfit::OwnConfig;

// The screens first: the application takes them as it starts.
const auto* const kScreens = ::testing::AddGlobalTestEnvironment(new windowfit::TwoScreens);
const auto* const kQt =
    ::testing::AddGlobalTestEnvironment(new lumiwand::testing::QtTestApplication<QApplication>);

constexpr int kHuge = 20000;

struct PlacementCase {
  const char* name;
  QRect remembered;
  QList<QRect> screens;
  QSize minimum;
  QRect placed;
};

// GoogleTest looks for this name.
void PrintTo(const PlacementCase& c, std::ostream* os) {  // NOLINT(readability-identifier-naming)
  *os << c.name;
}

class PlaceOnScreens : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlaceOnScreens, FitsTheRememberedGeometry) {
  const PlacementCase& c = GetParam();
  EXPECT_EQ(placeOnScreens(c.remembered, c.screens, c.minimum), c.placed);
}

const QRect kLaptop(0, 0, 1366, 768);
const QRect kBeside(1366, 0, 1920, 1080);
const QSize kMinimum(400, 380);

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

struct BesideCase {
  const char* name;
  QRect window;
  QSize panel;
  QRect screen;
  QPoint placed;
};

// GoogleTest looks for this name.
void PrintTo(const BesideCase& c, std::ostream* os) {  // NOLINT(readability-identifier-naming)
  *os << c.name;
}

class PlaceBeside : public ::testing::TestWithParam<BesideCase> {};

TEST_P(PlaceBeside, PutsThePanelNextToTheWindow) {
  const BesideCase& c = GetParam();
  EXPECT_EQ(placeBeside(c.window, c.panel, c.screen), c.placed);
}

const QSize kPanel(320, 200);

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceBeside,
    ::testing::Values(
        BesideCase{"right_when_it_fits", {100, 50, 600, 500}, kPanel, kLaptop, {708, 50}},
        BesideCase{"left_when_the_right_is_short", {700, 50, 600, 500}, kPanel, kLaptop, {372, 50}},
        BesideCase{"over_the_window_when_neither_side_fits",
                   {200, 50, 1000, 500},
                   kPanel,
                   kLaptop,
                   {880, 50}},
        BesideCase{
            "kept_above_the_screens_bottom", {100, 600, 600, 160}, kPanel, kLaptop, {708, 568}},
        BesideCase{
            "on_the_windows_own_screen", {1500, 100, 800, 600}, kPanel, kBeside, {2308, 100}},
        BesideCase{"larger_than_the_screen_from_its_corner",
                   {100, 50, 600, 500},
                   {2000, 1000},
                   kLaptop,
                   {0, 0}}),
    [](const auto& tested) { return std::string(tested.param.name); });

// At its minimum size the window shows every readout whole, beside its label, none over
// another, and the plot's legend whole: the minimum comes from the content at the font and
// scale in use. CTest runs this again at scale 2, where the readouts no longer fit the
// offscreen screen's width in one row.
TEST_F(MinimumSize, ShowsTheContentWithoutOverlap) {
  Preferences preferences;
  MainWindow window(preferences);
  QMainWindow& main = window.window();
  showAtMinimum(main, nullptr);
  EXPECT_EQ(main.size(), contentMinimum(main));
  expectContentWithoutOverlap(main);
  // Where one row would make the window wider than the screen, the readouts take two.
  const int room = main.screen()->availableGeometry().width();
  if (main.width() > room) {
    EXPECT_FALSE(readoutsInOneRow(main)) << main.width() << " wide on " << room;
  }
}

TEST_F(MinimumSize, ARememberedGeometrySmallerThanTheContentOpensAtTheContentsMinimum) {
  QWidget small;
  small.setGeometry(20, 20, 400, 380);  // the fixed minimum of old, too narrow for the readouts
  Preferences preferences;
  preferences.setWindowGeometry(small.saveGeometry());
  MainWindow window(preferences);
  const QSize minimum = contentMinimum(window.window());
  EXPECT_GE(window.window().width(), minimum.width());
  EXPECT_GE(window.window().height(), minimum.height());
}

TEST_F(HugeWindow, ARememberedGeometryOpensOnTheScreenAtLeastAtTheMinimum) {
  QWidget stretched;
  stretched.setGeometry(-300, -300, kHuge, kHuge);
  Preferences preferences;
  preferences.setWindowGeometry(stretched.saveGeometry());

  MainWindow window(preferences);
  const QRect placed(window.window().pos(), window.window().size());
  // On one screen, whichever Qt restored it to; a content larger than the screen from its top
  // left corner.
  const QScreen* on = QGuiApplication::screenAt(placed.topLeft());
  ASSERT_NE(on, nullptr) << placed.x() << "," << placed.y() << " is on no screen";
  const QRect screen = on->availableGeometry();
  const QSize minimum = contentMinimum(window.window());
  EXPECT_TRUE(screen.contains(placed) || placed.topLeft() == screen.topLeft())
      << placed.width() << "x" << placed.height() << " at " << placed.x() << "," << placed.y();
  EXPECT_EQ(placed.width(), std::max(minimum.width(), screen.width()));
  EXPECT_EQ(placed.height(), std::max(minimum.height(), screen.height()));
}

TEST_F(HugeWindow, TheWindowNeverOutgrowsTheScreens) {
  Preferences preferences;
  MainWindow window(preferences);
  window.window().resize(kHuge, kHuge);
  QRect all;
  for (const QScreen* screen : QGuiApplication::screens()) all = all.united(screen->geometry());
  // Unless the content needs more: then its minimum.
  const QSize bound = all.size().expandedTo(contentMinimum(window.window()));
  EXPECT_LE(window.window().width(), bound.width());
  EXPECT_LE(window.window().height(), bound.height());
}

TEST_F(HugeWindow, ThePlotNeverOutgrowsItsScreen) {
  MotionPlot plot;
  plot.resize(kHuge, kHuge);
  plot.show();
  const QSize screen = plot.screen()->size();
  EXPECT_LE(plot.width(), screen.width());
  EXPECT_LE(plot.height(), screen.height());
}

}  // namespace
}  // namespace lumiwand::qt
