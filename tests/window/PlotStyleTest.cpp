// What the plot's scale says and the colours its series are drawn in: the scale's ticks in g
// for the range the plot shows, and series that stand out from the background and from each
// other on light and dark themes alike.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/QtTestApplication.h"
#include "window/PlotStyle.h"
#include "window/model/ColourContrast.h"
#include "window/model/PlotAxis.h"

namespace lumiwand::qt {
namespace {

const auto* const kQt =
    ::testing::AddGlobalTestEnvironment(new lumiwand::testing::QtTestApplication<QGuiApplication>);

// --- The scale in g ---

constexpr double kG = kCountsPerG;

TEST(GScaleValues, EachTickSitsAtItsLabelsCounts) {
  for (const AxisTick& tick : gScaleCovering(2.2 * kG, 2).ticks) {
    const double g = tick.label == "0" ? 0 : std::stod(tick.label);
    EXPECT_DOUBLE_EQ(tick.value, g * kG) << tick.label;
  }
}

struct CoveringCase {
  const char* name;
  double reach;  // counts: the largest value or line the plot keeps
  int perSide;
  std::vector<std::string> labels;
};

// GoogleTest looks for this name.
void PrintTo(const CoveringCase& c, std::ostream* out) {  // NOLINT(readability-identifier-naming)
  *out << c.name;
}

class GScaleCovering : public ::testing::TestWithParam<CoveringCase> {};

// A tilt of 2.2 g once peaked above a top label of "2 g": now the top label is at or above
// every value, one step at most beyond the largest.
TEST_P(GScaleCovering, TheOutermostLabelsEncloseEveryValue) {
  const CoveringCase& c = GetParam();
  const CoveringScale scale = gScaleCovering(c.reach, c.perSide);
  std::vector<std::string> labels;
  for (const AxisTick& tick : scale.ticks) labels.push_back(tick.label);
  EXPECT_EQ(labels, c.labels);
  ASSERT_FALSE(scale.ticks.empty());
  EXPECT_DOUBLE_EQ(scale.ticks.front().value, scale.ticks.size() > 1 ? scale.top : 0.0);
  if (scale.ticks.size() > 1) {
    const double step = scale.ticks[0].value - scale.ticks[1].value;
    EXPECT_GE(scale.top, std::abs(c.reach) - 1e-9) << "a value beyond the top label";
    EXPECT_LT(scale.top - step, std::abs(c.reach)) << "a whole step to spare";
    EXPECT_LE(static_cast<int>(scale.ticks.size()), 2 * std::max(c.perSide, 1) + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Reaches, GScaleCovering,
    ::testing::Values(
        CoveringCase{"the_demos_tilt", 228, 3, {"3 g", "2 g", "1 g", "0", "-1 g", "-2 g", "-3 g"}},
        CoveringCase{"the_demos_tilt_on_a_short_plot", 228, 1, {"2.5 g", "0", "-2.5 g"}},
        CoveringCase{"just_two_g", 2 * kG, 2, {"2 g", "1 g", "0", "-1 g", "-2 g"}},
        CoveringCase{"at_rest", 32, 3, {"0.4 g", "0.2 g", "0", "-0.2 g", "-0.4 g"}},
        CoveringCase{"a_little_past_one_g", 1.1 * kG, 2, {"2 g", "1 g", "0", "-1 g", "-2 g"}},
        CoveringCase{
            "negative_as_its_size", -228, 3, {"3 g", "2 g", "1 g", "0", "-1 g", "-2 g", "-3 g"}},
        CoveringCase{"none_a_side_still_one", 228, 0, {"2.5 g", "0", "-2.5 g"}},
        CoveringCase{"a_hard_hit", 30 * kG, 2, {"40 g", "20 g", "0", "-20 g", "-40 g"}},
        CoveringCase{"nothing", 0, 2, {"0"}},
        CoveringCase{"not_a_number", std::numeric_limits<double>::quiet_NaN(), 2, {"0"}},
        CoveringCase{"infinite", std::numeric_limits<double>::infinity(), 2, {"0"}}),
    [](const auto& tested) { return std::string(tested.param.name); });

// --- The series' colours ---

// A line or mark needs this contrast against its background to be made out (WCAG's non-text
// contrast); lines side by side need this distance to be told apart at a glance. A dark theme's
// highlight and link blues, which roll and tilt once took, lie 18 apart.
constexpr double kLeastContrast = 3.0;
constexpr double kLeastDistance = 35.0;

Rgb rgbOf(const QColor& colour) {
  return {static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
          static_cast<std::uint8_t>(colour.blue())};
}

TEST(ColourMeasures, MatchTheKnownValues) {
  const Rgb black{0, 0, 0};
  const Rgb white{255, 255, 255};
  EXPECT_NEAR(contrastRatio(black, white), 21.0, 1e-6);
  EXPECT_NEAR(contrastRatio(white, black), 21.0, 1e-6);
  EXPECT_NEAR(contrastRatio(white, white), 1.0, 1e-9);
  EXPECT_NEAR(relativeLuminance(white), 1.0, 1e-9);
  EXPECT_NEAR(colourDistance(black, white), 100.0, 0.01);
  EXPECT_NEAR(colourDistance(white, white), 0.0, 1e-9);
  // The two blues a dark theme gives for highlight and link fall short of the bar.
  EXPECT_LT(colourDistance({0x3d, 0xae, 0xe9}, {0x29, 0x80, 0xb9}), kLeastDistance);
}

struct ThemeCase {
  const char* name;
  QColor base;  // what the plot fills its background with
  bool darkSet;
};

// GoogleTest looks for this name.
void PrintTo(const ThemeCase& c, std::ostream* out) {  // NOLINT(readability-identifier-naming)
  *out << c.name;
}

class SeriesColourContrast : public ::testing::TestWithParam<ThemeCase> {};

TEST_P(SeriesColourContrast, EverySeriesStandsOutFromTheBackgroundAndTheOthers) {
  const ThemeCase& c = GetParam();
  QPalette palette;
  palette.setColor(QPalette::Base, c.base);
  const SeriesColours colours = seriesColours(palette);
  for (std::size_t s = 0; s < kSeries.size(); ++s) {
    EXPECT_EQ(colours[s].rgb() & RGB_MASK, c.darkSet ? kSeries[s].onDark : kSeries[s].onLight)
        << kSeries[s].name;
    EXPECT_GE(contrastRatio(rgbOf(colours[s]), rgbOf(c.base)), kLeastContrast) << kSeries[s].name;
    for (std::size_t t = s + 1; t < kSeries.size(); ++t) {
      EXPECT_GE(colourDistance(rgbOf(colours[s]), rgbOf(colours[t])), kLeastDistance)
          << kSeries[s].name << " and " << kSeries[t].name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Themes, SeriesColourContrast,
    ::testing::Values(ThemeCase{"white", QColor(0xff, 0xff, 0xff), false},
                      ThemeCase{"off_white", QColor(0xfc, 0xfc, 0xfc), false},
                      ThemeCase{"warm_light_grey", QColor(0xf6, 0xf5, 0xf4), false},
                      ThemeCase{"light_grey", QColor(0xe0, 0xe0, 0xe0), false},
                      ThemeCase{"blue_grey_dark", QColor(0x1b, 0x1e, 0x20), true},
                      ThemeCase{"charcoal", QColor(0x2d, 0x2d, 0x2d), true},
                      ThemeCase{"slate", QColor(0x31, 0x36, 0x3b), true},
                      ThemeCase{"dark_grey", QColor(0x40, 0x40, 0x40), true},
                      ThemeCase{"black", QColor(0, 0, 0), true}),
    [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace lumiwand::qt
