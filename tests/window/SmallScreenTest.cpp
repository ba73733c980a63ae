// The window on a small screen: 640 x 400, as a 1280 x 800 laptop at 2x, shows the whole window
// at the usual font and at larger ones, compact where it must be; where nothing fits, the
// content keeps its size. Part of the placement suite, on its two offscreen screens.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <string>
#include <vector>

#include "platform/qt/Preferences.h"
#include "tests/window/WindowFit.h"
#include "window/MainWindow.h"
#include "window/ReadoutRows.h"
#include "window/WindowPlacement.h"

namespace lumiwand::qt {
namespace {

using windowfit::expectContentWithoutOverlap;
using windowfit::kSmallScreen;
using windowfit::kTitleBar;
using windowfit::showAtMinimum;
using windowfit::smallScreen;
using FirstStart = windowfit::OwnConfig;
using UsualScreen = windowfit::OwnConfig;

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
    ASSERT_TRUE(config_.isValid());
    ::setenv("XDG_CONFIG_HOME", config_.path().toStdString().c_str(), 1);
    usualFont_ = QApplication::font();
    if (GetParam().points > 0) {
      QFont larger = usualFont_;
      larger.setPointSizeF(GetParam().points);
      QApplication::setFont(larger);
    }
  }
  void TearDown() override { QApplication::setFont(usualFont_); }

  QTemporaryDir config_;
  QFont usualFont_;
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

}  // namespace
}  // namespace lumiwand::qt
