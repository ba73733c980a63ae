#pragma once

#include <QImage>
#include <QPolygonF>
#include <array>
#include <cstdint>

#include "platform/MotionPlotModel.h"
#include "platform/qt/PlotStyle.h"

class QPainter;

namespace lumiwand::qt {

// The plot's series drawn on a strip of paper that only grows at its right end, like a chart
// recorder's: a new tick draws just the few pixels its segments touch, and the widget shows the
// strip's latest window. Redrawing the whole plot on every tick, as it scrolls, cost a tenth of
// a core's time at rest; this costs a few columns.
//
// A strip's pixels are those a full drawing would give: the columns a tick touches are cleared
// and drawn again from every segment that reaches them, with the dash pattern carried on from
// the path's length so far. The strip is twice the window wide, so it starts afresh (from the
// model, a full drawing) once per window of ticks, and whenever the scale, the pixel ratio or
// the palette changed.
class PlotTape {
 public:
  // Forgets what was drawn, for a model that was cleared.
  void reset();

  // Brings the strip up to the model's latest tick and draws the window ending with it into
  // `painter`, over widget coordinates, across `band` (the plot's height) and `scale.area`'s width.
  void paint(QPainter& painter, const MotionPlotModel& model, const PlotScale& scale,
             const QRectF& band, const QPalette& palette, qreal pixelRatio);

  // Where the model's tick at `index` sat in the widget when last painted.
  double xOf(const MotionPlotModel& model, std::size_t index) const;

 private:
  struct Key {
    PlotScale scale;
    QRectF band;
    qreal pixelRatio = 0;
    qint64 palette = 0;
    bool operator==(const Key&) const = default;
  };

  double uOf(std::uint64_t tick) const;
  // Draws the whole window afresh; `continuing` keeps the dashes' phase of the strip before.
  void start(const MotionPlotModel& model, const Key& key, bool continuing,
             const QPalette& palette);
  // Draws the ticks after drawn_ up to `newest`.
  void extend(const MotionPlotModel& model, std::uint64_t newest, const QPalette& palette);
  // The path's length at each tick after drawn_ up to `newest`, which becomes drawn_.
  void measure(const MotionPlotModel& model, std::uint64_t newest);
  // Clears `columns` (strip coordinates) and draws the series from tick `from` to `to` in them.
  void draw(const MotionPlotModel& model, std::uint64_t from, std::uint64_t to,
            const QRectF& columns, const QPalette& palette);

  QImage image_;
  Key key_;
  double base_ = 0;          // u of tick 0, in device pixels' worth of logical units
  std::uint64_t drawn_ = 0;  // the latest tick on the strip, counted as the model does; 0: none
  double shift_ = 0;         // widget x minus strip x, as last painted
  // Per series, the path's length up to each kept tick (modulo the dash pattern), so a new
  // segment's dashes continue where the last one's ended.
  std::array<std::array<double, MotionPlotModel::kCapacity>, kSeries.size()> length_{};
  QPolygonF points_;  // reused, so a tick allocates nothing
};

}  // namespace lumiwand::qt
