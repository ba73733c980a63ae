// A huge window cannot cost memory without bound: a remembered geometry is fitted to the screens
// present, and the plot's buffers, which follow its size, never outgrow its screen; a small
// screen (640 x 400, as a 1280 x 800 laptop at 2x) still shows the whole window. On the
// offscreen platform, with a screen of its usual size and a small one beside it.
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
#include "window/MainWindow.h"
#include "window/MotionPlot.h"
#include "window/ReadoutRows.h"
#include "window/WindowPlacement.h"

namespace lumiwand::qt {
namespace {

// The small screen's size to the user, at any scale factor.
constexpr QSize kSmallScreen(640, 400);
constexpr QSize kUsualScreen(800, 600);
// What a window manager's title bar takes of a screen, about.
constexpr int kTitleBar = 32;

// The offscreen platform's screens, in device pixels: the usual one first (the primary), the
// small one right of it. Set before the application starts, over the test environment's choice.
class TwoScreens : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const char* scale = std::getenv("QT_SCALE_FACTOR");
    const int factor = scale != nullptr && std::string(scale) == "2" ? 2 : 1;
    const QSize usual = kUsualScreen * factor;
    const QSize small = kSmallScreen * factor;
    const QString path = dir_.filePath("screens.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QString(R"({"screens": [
      {"name": "usual", "x": 0, "y": 0, "width": %1, "height": %2},
      {"name": "small", "x": %1, "y": 0, "width": %3, "height": %4}]})")
                   .arg(usual.width())
                   .arg(usual.height())
                   .arg(small.width())
                   .arg(small.height())
                   .toUtf8());
    file.close();
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toStdString().c_str(), 1);
  }

 private:
  QTemporaryDir dir_;
};

const auto* const kScreens = ::testing::AddGlobalTestEnvironment(new TwoScreens);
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
// A config folder of its own, so no remembered window place leaks in.
class OwnConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config.isValid());
    ::setenv("XDG_CONFIG_HOME", config.path().toStdString().c_str(), 1);
  }
  QTemporaryDir config;
};
using MinimumSize = OwnConfig;
using FirstStart = OwnConfig;
using UsualScreen = OwnConfig;
using HugeWindow = OwnConfig;

// Every readout whole, beside its label, none over another, in its box; the plot's legend whole.
void expectContentWithoutOverlap(const QMainWindow& main) {
  std::vector<QWidget*> readouts;
  for (const char* name : {"f1Label", "f1", "f2Label", "f2", "f3Label", "f3", "f3bLabel", "f3b"}) {
    auto* widget = main.findChild<QWidget*>(name);
    ASSERT_NE(widget, nullptr) << name;
    readouts.push_back(widget);
  }
  const auto* box = main.findChild<QWidget*>("motionBox");
  ASSERT_NE(box, nullptr);
  for (std::size_t i = 0; i < readouts.size(); ++i) {
    const QWidget& one = *readouts[i];
    EXPECT_GE(one.width(), one.minimumSizeHint().expandedTo(one.minimumSize()).width())
        << one.objectName().toStdString() << " is squeezed";
    EXPECT_TRUE(box->contentsRect().contains(one.geometry()))
        << one.objectName().toStdString() << " hangs out of its box";
    for (std::size_t j = i + 1; j < readouts.size(); ++j) {
      EXPECT_FALSE(one.geometry().intersects(readouts[j]->geometry()))
          << one.objectName().toStdString() << " overlaps "
          << readouts[j]->objectName().toStdString();
    }
  }
  const auto* plot = main.findChild<MotionPlot*>("motionPlot");
  ASSERT_NE(plot, nullptr);
  EXPECT_GE(plot->width(), plot->minimumSizeHint().width()) << "the legend is cut";
  EXPECT_GE(plot->height(), plot->minimumSizeHint().height()) << "the scale is squeezed";
}

bool readoutsInOneRow(const QMainWindow& main) {
  return main.findChild<QWidget*>("f1")->y() == main.findChild<QWidget*>("f3b")->y();
}

// Shows the window at its minimum size on `screen`.
void showAtMinimum(QMainWindow& main, QScreen* screen) {
  if (screen != nullptr) {
    main.setScreen(screen);
    main.move(screen->availableGeometry().topLeft());
  }
  main.show();
  // The layouts settle on the screen first, as they would before a user gets to resize.
  QCoreApplication::processEvents();
  main.resize(1, 1);
  QCoreApplication::processEvents();
}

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

TEST(Arrangement, TheRoomiestThatFitsElseTheShortestAsNarrowAsTheScreen) {
  const QSize room(636, 368);
  struct Case {
    const char* name;
    std::vector<QSize> sizes;  // roomy one row, roomy two rows, compact one row, compact two
    std::size_t chosen;
  };
  for (const Case& c : {
           Case{"all_fit", {{512, 295}, {409, 321}, {467, 247}, {397, 270}}, 0},
           Case{"one_row_too_wide", {{703, 300}, {500, 330}, {690, 280}, {490, 310}}, 1},
           Case{"only_compact_fits", {{588, 393}, {566, 423}, {554, 345}, {554, 372}}, 2},
           Case{"only_compact_two_rows_fit", {{700, 393}, {600, 423}, {640, 345}, {554, 360}}, 3},
           Case{"none_fits_the_height", {{653, 506}, {388, 544}, {608, 458}, {376, 493}}, 2},
           Case{"none_fits_at_all", {{900, 700}, {800, 800}, {850, 650}, {700, 750}}, 3},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(firstThatFits(c.sizes, room), c.chosen);
  }
}

QScreen* smallScreen() {
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen->name() == "small") return screen;
  }
  return nullptr;
}

struct FontCase {
  const char* name;
  qreal points;  // 0: the application's own font
  bool fits;     // the whole window fits the small screen
};

// GoogleTest looks for this name.
void PrintTo(const FontCase& c, std::ostream* os) {  // NOLINT(readability-identifier-naming)
  *os << c.name;
}

class SmallScreen : public ::testing::TestWithParam<FontCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config.isValid());
    ::setenv("XDG_CONFIG_HOME", config.path().toStdString().c_str(), 1);
    usualFont = QApplication::font();
    if (GetParam().points > 0) {
      QFont larger = usualFont;
      larger.setPointSizeF(GetParam().points);
      QApplication::setFont(larger);
    }
  }
  void TearDown() override { QApplication::setFont(usualFont); }

  QTemporaryDir config;
  QFont usualFont;
};

// The whole window, the buttons at its bottom included, on a 640 x 400 screen: the readouts in
// two rows and the layouts compact where they must be, the plot no taller than its scale needs.
// Where even that is too large (a very large font), the content keeps its size and the window
// is larger than the screen rather than squeezed into overlap.
TEST_P(SmallScreen, ShowsTheWholeWindowOrElseKeepsItsContentWhole) {
  QScreen* screen = smallScreen();
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->availableGeometry().size(), kSmallScreen);
  Preferences preferences;
  MainWindow window(preferences);
  QMainWindow& main = window.window();
  // No sensor: the status line offers the demo, its tallest state.
  window.offerDemo(true);
  showAtMinimum(main, screen);
  ASSERT_EQ(main.screen(), screen);
  EXPECT_EQ(main.size(), contentMinimum(main));
  expectContentWithoutOverlap(main);
  if (GetParam().fits) {
    EXPECT_LE(main.width(), kSmallScreen.width());
    EXPECT_LE(main.height() + kTitleBar, kSmallScreen.height()) << "no room for a title bar";
  }
  for (const char* name : {"debugButton", "reportButton"}) {
    const auto* button = main.findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    const QRect inWindow(button->mapTo(&main, QPoint(0, 0)), button->size());
    EXPECT_TRUE(main.rect().contains(inWindow)) << name << " hangs off the window";
  }
}

INSTANTIATE_TEST_SUITE_P(Fonts, SmallScreen,
                         ::testing::Values(FontCase{"the_usual_font", 0, true},
                                           FontCase{"a_12_pt_font", 12, true},
                                           FontCase{"a_15_pt_font", 15, true},
                                           FontCase{"a_20_pt_font", 20, false}),
                         [](const auto& tested) { return std::string(tested.param.name); });

// A first start on the small screen opens the window as large as the screen has room for, not
// at Qt's two thirds of it, which is the window's minimum there.
TEST_F(FirstStart, TakesTheRoomASmallScreenHas) {
  QScreen* screen = smallScreen();
  ASSERT_NE(screen, nullptr);
  Preferences preferences;
  MainWindow window(preferences);
  QMainWindow& main = window.window();
  main.setScreen(screen);
  takeNaturalSize(main);
  const QSize room = kSmallScreen - QSize(0, kAssumedTitleBar);
  EXPECT_EQ(main.size(), main.sizeHint().boundedTo(room).expandedTo(contentMinimum(main)));
  EXPECT_GT(main.height(), contentMinimum(main).height()) << "the plot gets the room there is";
  EXPECT_LE(main.height(), room.height());
}

// On the usual screen, the window keeps the style's room: compact is for small screens only.
TEST_F(UsualScreen, KeepsTheStylesRoom) {
  Preferences preferences;
  MainWindow window(preferences);
  QMainWindow& main = window.window();
  showAtMinimum(main, QGuiApplication::primaryScreen());
  const auto* layout = main.centralWidget()->layout();
  ASSERT_NE(layout, nullptr);
  if (main.height() <= main.screen()->availableGeometry().height()) {
    EXPECT_GT(layout->spacing(), 3);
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
