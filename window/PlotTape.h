#pragma once

#include <QImage>
#include <QPolygonF>
#include <array>
#include <cstdint>

#include "window/PlotStyle.h"
#include "window/model/MotionPlotModel.h"

class QPainter;

namespace lumiwand::qt {

// The plot's series drawn on a loop of paper that only grows at its right end, like a chart
// recorder's: a new tick draws just the few columns its segments touch, and the widget shows
// the loop's latest window. Redrawing the whole plot on every tick, as it scrolls, cost 6 million
// instructions a tick at rest; this costs a few columns.
//
// The columns' pixels are those a full drawing would give: the columns a tick touches are
// cleared and drawn again from every segment that reaches them, with the dash pattern carried on
// from the path's length so far. The loop is the window wide plus room for one tick's columns,
// and wraps around: a tick's u (its x on an endless strip) lands on column u modulo the loop's
// width. It is drawn afresh from the model only when the scale, the pixel ratio or the series'
// colours changed, or when the ticks it holds scrolled out before it was shown.
class PlotTape {
 public:
  // Forgets what was drawn, for a model that was cleared.
  void reset();

  // Brings the strip up to the model's latest tick and draws the window ending with it into
  // `painter`, over widget coordinates, across `band` (the plot's height) and `scale.area`'s width.
  void paint(QPainter& painter, const MotionPlotModel& model, const PlotScale& scale,
             const QRectF& band, const SeriesColours& colours, qreal pixelRatio);

  // Where the model's tick at `index` sat in the widget when last painted.
  double xOf(const MotionPlotModel& model, std::size_t index) const;

 private:
  struct Key {
    PlotScale scale;
    QRectF band;
    qreal pixelRatio = 0;
    SeriesColours colours;
    bool operator==(const Key&) const = default;
  };

  double uOf(std::uint64_t tick) const;
  // Calls piece(origin, from, to) for each turn of the loop that device columns [from, to) of
  // the endless strip fall on; origin is the turn's first column, so column c is the image's
  // c - origin.
  template <typename Piece>
  void forEachTurn(std::int64_t from, std::int64_t to, Piece piece) const;
  // Draws the model's whole window afresh.
  void start(const MotionPlotModel& model, const Key& key, const SeriesColours& colours);
  // Draws the ticks after drawn_ up to `newest`.
  void extend(const MotionPlotModel& model, std::uint64_t newest, const SeriesColours& colours);
  // The path's length at each tick after drawn_ up to `newest`, which becomes drawn_.
  void measure(const MotionPlotModel& model, std::uint64_t newest);
  // Clears the columns from u = `left` to tick `to`'s cap and draws in them the series from
  // tick `from` to `to`.
  void draw(const MotionPlotModel& model, std::uint64_t from, std::uint64_t to, double left,
            const SeriesColours& colours);

  QImage image_;
  Key key_;
  double base_ = 0;          // minus tick 0's u: a whole number of device pixels
  std::uint64_t drawn_ = 0;  // the latest tick on the strip, counted as the model does; 0: none
  double shift_ = 0;         // widget x minus u, as last painted
  // Per series, the path's length up to each kept tick (modulo the dash pattern), so a new
  // segment's dashes continue where the last one's ended.
  std::array<std::array<double, MotionPlotModel::kCapacity>, kSeries.size()> length_{};
  QPolygonF points_;  // reused, so a tick allocates nothing
};

}  // namespace lumiwand::qt
