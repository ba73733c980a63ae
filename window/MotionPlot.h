#pragma once

#include <QFont>
#include <QPixmap>
#include <QWidget>
#include <optional>
#include <vector>

class QPainter;

#include "window/PlotStyle.h"
#include "window/PlotTape.h"
#include "window/model/MotionPlotModel.h"
#include "window/model/PlotAxis.h"

namespace lumiwand::qt {

// The last ten seconds of the four readouts, with a mark at every gesture, the lines the tick
// compares against drawn faintly, and a scale in g on the left. A painted widget rather than a
// chart library: it needs no extra package, follows the palette (the series in colours chosen
// for its background's lightness), and 2x scaling comes for free. What a tick changes is all a tick
// costs: the background, the legend and the lines are kept in a picture until the scale, size or
// palette changes, the series grow on a tape (PlotTape) one segment at a time, and only the rows
// the series cover now or covered before are repainted (at rest, a few rows around zero).
class MotionPlot : public QWidget {
  Q_OBJECT

 public:
  explicit MotionPlot(QWidget* parent = nullptr);

  void push(const MotionFrame& frame);
  void clear();
  const MotionPlotModel& model() const { return model_; }
  // Draws the series in these colours rather than those chosen for the palette (nullopt: back
  // to those), e.g. transparent for series a comparison should leave out.
  void overrideSeriesColours(std::optional<SeriesColours> colours);
  // Where the series are drawn, in widget coordinates: right of the scale, under the legend.
  QRectF seriesArea() const { return scale().area; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // No larger than the screen the plot is on: its background picture and its tape each take
  // four bytes a pixel of its size, and nobody sees more than a screen of it.
  void boundToScreen();
  // Everything the background picture is drawn from.
  struct BackdropKey {
    QSize size;
    qreal pixelRatio = 0;
    qint64 palette = 0;
    QFont font;
    SeriesColours colours;
    PlotScale scale;
    GestureLines lines;
    bool operator==(const BackdropKey&) const = default;
  };

  bool isUniform() const;
  SeriesColours colours() const;
  // The legend takes one line where the plot is as wide as that line, else two: the series,
  // then the marks. The plot is never narrower than its legend's longer line, so the legend is
  // never cut, and is on one line unless that line is wider than the screen.
  bool legendOnOneLine(int plotWidth) const;
  int legendHeightAt(int plotWidth) const;
  int legendHeight() const;
  int seriesLegendWidth() const;
  int marksLegendWidth() const;
  // The plot's width with the whole legend on one line, its margins included.
  int oneLineLegendWidth() const;
  // The part of the widget under the legend: all a tick may change.
  QRect band() const;
  PlotScale scale() const;
  // The scale in g for the values kept, on an area this tall.
  CoveringScale axis(double areaHeight) const;
  // The rows the series and marks cover on `plotScale`, including the segment from the tick that
  // just left the window, which still shows at the left edge.
  QRect seriesRows(const PlotScale& plotScale, const MotionFrame* leaving) const;
  void paintBackdrop(const PlotScale& scale, const SeriesColours& seriesColours, qreal pixelRatio);
  // The labelled ticks of the scale in g, left of the area.
  void paintScale(QPainter& painter, const PlotScale& scale) const;

  MotionPlotModel model_;
  PlotTape tape_;
  // What the last tick asked to be repainted: a tick at rest repaints only the rows its series
  // cover now and covered before, a few of the plot's, while the scale holds.
  PlotScale shownScale_;
  GestureLines shownLines_;
  QRect shownRows_;
  QPixmap backdrop_;
  BackdropKey backdropKey_;
  std::optional<SeriesColours> coloursOverride_;
};

}  // namespace lumiwand::qt
