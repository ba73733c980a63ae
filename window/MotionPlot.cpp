#include "window/MotionPlot.h"

#include <QAccessible>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/qt/UserTextTranslation.h"
#include "window/model/PlotAxis.h"

namespace lumiwand::qt {
namespace {

constexpr int kPreferredWidth = 420;
constexpr int kPreferredHeight = 170;
constexpr int kMinimumWidth = 240;
constexpr int kMinimumHeight = 72;
constexpr int kMargin = 6;
constexpr int kMarkRadius = 4;
constexpr qreal kHeadroom = 1.1;
// Labels a side of zero on a plot tall enough: a scale of 3 g for a 2.2 g swing, not 4 g.
constexpr int kMostTicksPerSide = 3;
constexpr int kFaintAlpha = 110;
// A legend entry: a sample stroke this many margins long, then a margin, then the name.
constexpr int kLegendStroke = 3;
constexpr int kLegendGap = 2;
// The plot always has room for a few lines of text below its legend: the scale's labels, top,
// zero and bottom, a line apart.
constexpr int kMinimumScaleLines = 3;
constexpr int kAxisTickLength = 4;
// What a window takes around its plot, at most: where a one-line legend and this are wider than
// the screen, the legend takes two lines.
constexpr int kWindowAround = 32;

QString marksLegend() {
  return QString::fromUtf8("\u25B3 ") + MotionPlot::tr("swing") + QString::fromUtf8("  \u25C6 ") +
         MotionPlot::tr("strike") + QString::fromUtf8("  \u25A0 ") + MotionPlot::tr("hit");
}

// "0.5 g" as the locale writes numbers: "0,5 g" in German; the model words it in English.
QString localScaleLabel(const std::string& label) {
  const QLocale locale;
  QString shown = QString::fromStdString(label);
  shown.replace(QLatin1Char('.'), locale.decimalPoint());
  if (shown.startsWith(QLatin1Char('-'))) shown.replace(0, 1, locale.negativeSign());
  return shown;
}

void drawMark(QPainter& painter, QPointF at, MarkKind kind) {
  const qreal r = kMarkRadius;
  QPainterPath shape;
  switch (kind) {
    case MarkKind::kSwing:  // an open triangle
      shape.moveTo(at.x(), at.y() - r);
      shape.lineTo(at.x() + r, at.y() + r);
      shape.lineTo(at.x() - r, at.y() + r);
      shape.closeSubpath();
      painter.setBrush(Qt::NoBrush);
      break;
    case MarkKind::kStrike:  // a filled diamond
      shape.moveTo(at.x(), at.y() - r);
      shape.lineTo(at.x() + r, at.y());
      shape.lineTo(at.x(), at.y() + r);
      shape.lineTo(at.x() - r, at.y());
      shape.closeSubpath();
      painter.setBrush(painter.pen().color());
      break;
    case MarkKind::kHit:  // a filled square, larger
      shape.addRect(QRectF(at.x() - r - 1, at.y() - r - 1, 2 * r + 2, 2 * r + 2));
      painter.setBrush(painter.pen().color());
      break;
  }
  painter.drawPath(shape);
}

}  // namespace

MotionPlot::MotionPlot(QWidget* parent) : QWidget(parent) {
  setObjectName("motionPlot");
  setAccessibleName(tr("Motion plot"));
  setAccessibleDescription(translatedUserQText(model_.describe()));
  setToolTip(
      tr("The last 10 seconds of roll, tilt, swing and jolt. Triangles mark swings, diamonds "
         "strikes, squares hits; the faint lines are the levels that set them off."));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Every pixel is painted here, so Qt need not draw the window's background behind it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  boundToScreen();
}

bool MotionPlot::event(QEvent* event) {
  // A window moved to another screen tells its widgets so.
  if (event->type() == QEvent::ScreenChangeInternal || event->type() == QEvent::Show) {
    boundToScreen();
  }
  return QWidget::event(event);
}

void MotionPlot::boundToScreen() {
  if (const QScreen* shown = screen()) setMaximumSize(shown->size());
  // Whether the legend fits one line may differ on the new screen.
  updateGeometry();
}

QSize MotionPlot::sizeHint() const { return {kPreferredWidth, kPreferredHeight}; }
QSize MotionPlot::minimumSizeHint() const {
  int legend = oneLineLegendWidth();
  if (const QScreen* shown = screen();
      shown != nullptr && legend > shown->availableGeometry().width() - kWindowAround) {
    legend = std::max(seriesLegendWidth(), marksLegendWidth()) + 2 * kMargin;
  }
  const int width = std::max(kMinimumWidth, legend);
  return {width, std::max(kMinimumHeight,
                          legendHeightAt(width) + kMinimumScaleLines * fontMetrics().height())};
}

void MotionPlot::overrideSeriesColours(std::optional<SeriesColours> colours) {
  coloursOverride_ = colours;
  update();
}

SeriesColours MotionPlot::colours() const {
  return coloursOverride_ ? *coloursOverride_ : seriesColours(palette());
}

void MotionPlot::push(const MotionFrame& frame) {
  const bool full = model_.size() == MotionPlotModel::kCapacity;
  // A full window of one and the same tick looks the same after one more of it: at rest on a
  // steady sensor the plot costs nothing.
  const bool unchanged = full && model_.at(0) == frame && model_.latest() == frame &&
                         model_.marks().empty() && isUniform();
  const MotionFrame leaving = full ? model_.at(0) : MotionFrame{};
  model_.push(frame);
  if (unchanged) return;
  setAccessibleDescription(translatedUserQText(model_.describe()));
  const PlotScale now = scale();
  const QRect rows = seriesRows(now, full ? &leaving : nullptr);
  // A new scale or new lines move everything under the legend.
  const bool backdropHolds = now == shownScale_ && model_.lines() == shownLines_;
  update(backdropHolds ? rows.united(shownRows_) : band());
  shownScale_ = now;
  shownLines_ = model_.lines();
  shownRows_ = rows;
}

QRect MotionPlot::seriesRows(const PlotScale& plotScale, const MotionFrame* leaving) const {
  std::int32_t lowest = std::numeric_limits<std::int32_t>::max();
  std::int32_t highest = std::numeric_limits<std::int32_t>::min();
  const auto widen = [&](const MotionFrame& frame) {
    for (const Series& series : kSeries) {
      lowest = std::min(lowest, frame.*series.value);
      highest = std::max(highest, frame.*series.value);
    }
  };
  for (std::size_t i = 0; i < model_.size(); ++i) widen(model_.at(i));
  if (leaving != nullptr) widen(*leaving);
  if (lowest > highest) return {};
  // A mark's size, its outline and the antialiasing around it.
  constexpr int kRowReach = kMarkRadius + 4;
  const int top = static_cast<int>(std::floor(plotScale.yOf(highest))) - kRowReach;
  const int bottom = static_cast<int>(std::ceil(plotScale.yOf(lowest))) + kRowReach;
  return QRect(0, top, width(), bottom - top + 1).intersected(band());
}

bool MotionPlot::isUniform() const {
  for (std::size_t i = 1; i < model_.size(); ++i) {
    if (!(model_.at(i) == model_.at(0))) return false;
  }
  return true;
}

void MotionPlot::clear() {
  model_.clear();
  tape_.reset();
  shownScale_ = PlotScale{};
  setAccessibleDescription(translatedUserQText(model_.describe()));
  update();
}

bool MotionPlot::legendOnOneLine(int plotWidth) const { return plotWidth >= oneLineLegendWidth(); }

int MotionPlot::legendHeightAt(int plotWidth) const {
  return (legendOnOneLine(plotWidth) ? 1 : 2) * fontMetrics().height() + kMargin;
}

int MotionPlot::legendHeight() const { return legendHeightAt(width()); }

int MotionPlot::seriesLegendWidth() const {
  const QFontMetrics metrics = fontMetrics();
  int width = 0;
  for (const Series& series : kSeries) {
    width += (kLegendStroke + 1) * kMargin + metrics.horizontalAdvance(seriesName(series)) +
             kLegendGap * kMargin;
  }
  return width;
}

int MotionPlot::marksLegendWidth() const { return fontMetrics().horizontalAdvance(marksLegend()); }

int MotionPlot::oneLineLegendWidth() const {
  return seriesLegendWidth() + marksLegendWidth() + 2 * kMargin;
}

QRect MotionPlot::band() const {
  const int top = legendHeight();
  return {0, top, width(), height() - top};
}

CoveringScale MotionPlot::axis(double areaHeight) const {
  // As many ticks as leave a line of text between labels, on a plot short or tall; the top
  // one at or above every value kept, so nothing is drawn beyond the outermost labels.
  const double reach = model_.yExtent();
  for (int perSide = kMostTicksPerSide; perSide > 1; --perSide) {
    CoveringScale covering = gScaleCovering(reach, perSide);
    if (covering.ticks.size() < 2) return covering;
    const double apart = (covering.ticks[0].value - covering.ticks[1].value) /
                         (covering.top * kHeadroom) * areaHeight / 2;
    if (apart >= fontMetrics().height()) return covering;
  }
  return gScaleCovering(reach, 1);
}

PlotScale MotionPlot::scale() const {
  const int top = legendHeight() + kMargin;
  const int areaHeight = height() - top - kMargin;
  const CoveringScale covering = axis(areaHeight);
  // The top label below the area's edge, with a little room above it.
  const double extent = covering.top * kHeadroom;
  // The scale's labels sit left of the area, right-aligned to its tick marks.
  int labels = 0;
  for (const AxisTick& tick : covering.ticks) {
    labels = std::max(labels, fontMetrics().horizontalAdvance(localScaleLabel(tick.label)));
  }
  const int left = kMargin + labels + kAxisTickLength + kMargin / 2;
  return PlotScale{.area = QRectF(left, top, width() - left - kMargin, areaHeight),
                   .extent = extent};
}

void MotionPlot::paintEvent(QPaintEvent* event) {
  const qreal ratio = devicePixelRatioF();
  const PlotScale plotScale = scale();
  const SeriesColours seriesColours = colours();
  const BackdropKey key{size(),        ratio,     palette().cacheKey(), font(),
                        seriesColours, plotScale, model_.lines()};
  if (backdrop_.isNull() || !(key == backdropKey_)) {
    paintBackdrop(plotScale, seriesColours, ratio);
    backdropKey_ = key;
  }

  QPainter painter(this);
  const QRectF dirty(event->rect());
  painter.drawPixmap(dirty, backdrop_, QRectF(dirty.topLeft() * ratio, dirty.size() * ratio));
  if (plotScale.isEmpty()) return;
  tape_.paint(painter, model_, plotScale, band(), seriesColours, ratio);

  // Marks sit on the jolt for strikes and hits and on the swing for swings, over the series.
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(palette().color(QPalette::Text), 1.2));
  for (const PlotMark& mark : model_.marks()) {
    const MotionFrame& frame = model_.at(mark.index);
    const double value = mark.kind == MarkKind::kSwing ? frame.swing : frame.jolt;
    drawMark(painter, QPointF(tape_.xOf(model_, mark.index), plotScale.yOf(value)), mark.kind);
  }
}

void MotionPlot::paintBackdrop(const PlotScale& plotScale, const SeriesColours& seriesColours,
                               qreal ratio) {
  const QSize pixels = (QSizeF(size()) * ratio).toSize();
  if (backdrop_.size() != pixels) backdrop_ = QPixmap(pixels);
  backdrop_.setDevicePixelRatio(ratio);
  QPainter painter(&backdrop_);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPalette& pal = palette();
  painter.fillRect(rect(), pal.color(QPalette::Base));

  // The legend: one sample stroke per series with its name.
  const QFontMetrics metrics = fontMetrics();
  int x = kMargin;
  for (std::size_t s = 0; s < kSeries.size(); ++s) {
    const Series& series = kSeries[s];
    painter.setPen(seriesPen(seriesColours[s], series));
    const int y = kMargin + metrics.height() / 2;
    painter.drawLine(x, y, x + kLegendStroke * kMargin, y);
    x += (kLegendStroke + 1) * kMargin;
    painter.setPen(pal.color(QPalette::Text));
    painter.drawText(x, kMargin + metrics.ascent(), seriesName(series));
    x += metrics.horizontalAdvance(seriesName(series)) + kLegendGap * kMargin;
  }
  painter.setPen(pal.color(QPalette::Text));
  // Too narrow for one line: the marks go under the series.
  const bool oneLine = legendOnOneLine(width());
  painter.drawText(oneLine ? x : kMargin,
                   kMargin + metrics.ascent() + (oneLine ? 0 : metrics.height()), marksLegend());
  if (plotScale.isEmpty()) return;

  // Straight horizontal lines need no antialiasing, and without it a dashed line is cheap.
  const QRectF& area = plotScale.area;
  painter.setRenderHint(QPainter::Antialiasing, false);
  QColor faint = pal.color(QPalette::Mid);
  faint.setAlpha(kFaintAlpha);
  painter.setPen(QPen(faint, 1));
  painter.drawLine(QPointF(area.left(), plotScale.yOf(0)), QPointF(area.right(), plotScale.yOf(0)));
  const GestureLines lines = model_.lines();
  painter.setPen(QPen(faint, 1, Qt::DashLine));
  for (const double line : {lines.swing, -lines.swing, lines.strike, lines.hit}) {
    if (line != 0) {
      painter.drawLine(QPointF(area.left(), plotScale.yOf(line)),
                       QPointF(area.right(), plotScale.yOf(line)));
    }
  }
  paintScale(painter, plotScale);
}

void MotionPlot::paintScale(QPainter& painter, const PlotScale& plotScale) const {
  const QRectF& area = plotScale.area;
  const QFontMetrics metrics = fontMetrics();
  const qreal right = area.left() - kAxisTickLength - kMargin / 2.0;
  for (const AxisTick& tick : axis(area.height()).ticks) {
    const qreal y = std::round(plotScale.yOf(tick.value));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(QPointF(area.left() - kAxisTickLength, y), QPointF(area.left(), y));
    const QString text = localScaleLabel(tick.label);
    const QRectF box(right - metrics.horizontalAdvance(text), y - metrics.height() / 2.0,
                     metrics.horizontalAdvance(text), metrics.height());
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, text);
  }
}

}  // namespace lumiwand::qt
