/*
 * Picks the plot's series colours for a palette by measuring both sets against its Base colour and
 * taking the one whose faintest member stands out more.
 */
#include "window/PlotStyle.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "window/model/ColourContrast.h"

namespace lumiwand::qt {
namespace {

Rgb rgbOf(const QColor& colour) {
  return {static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
          static_cast<std::uint8_t>(colour.blue())};
}

// The contrast of the set's least visible colour against the background.
template <typename Pick>
double weakestContrast(const QColor& background, Pick pick) {
  double weakest = std::numeric_limits<double>::max();
  for (const Series& series : kSeries) {
    weakest = std::min(weakest, contrastRatio(rgbOf(QColor(pick(series))), rgbOf(background)));
  }
  return weakest;
}

}  // namespace

SeriesColours seriesColours(const QPalette& palette) {
  const QColor background = palette.color(QPalette::Base);
  const auto onLight = [](const Series& series) { return series.onLight; };
  const auto onDark = [](const Series& series) { return series.onDark; };
  // Judged by the weakest member, so one vivid colour can't make up for one that fades; on a tie
  // the strict comparison keeps the light set.
  const bool dark = weakestContrast(background, onDark) > weakestContrast(background, onLight);
  SeriesColours colours;
  for (std::size_t s = 0; s < kSeries.size(); ++s) {
    // QColor ignores the alpha byte of a QRgb, so 0x0072b2 comes out opaque.
    colours[s] = QColor(dark ? kSeries[s].onDark : kSeries[s].onLight);
  }
  return colours;
}

}  // namespace lumiwand::qt
