#include "platform/qt/MotionPlot.h"

#include <QAccessible>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <array>

namespace lumiwand::qt {
namespace {

constexpr int kPreferredWidth = 420;
constexpr int kPreferredHeight = 170;
constexpr int kMinimumWidth = 240;
constexpr int kMinimumHeight = 110;
constexpr int kMargin = 6;
constexpr int kMarkRadius = 4;
constexpr qreal kSeriesWidth = 1.6;
constexpr qreal kHeadroom = 1.1;
constexpr int kFaintAlpha = 110;

// Each series has its own palette colour and its own dash, so no one relies on colour alone.
struct Series {
  const char* name;
  QPalette::ColorRole colour;
  Qt::PenStyle dash;
  std::int32_t MotionFrame::*value;
};
constexpr std::array kSeries{
    Series{"Roll", QPalette::Highlight, Qt::SolidLine, &MotionFrame::roll},
    Series{"Tilt", QPalette::Link, Qt::DashLine, &MotionFrame::tilt},
    Series{"Swing", QPalette::LinkVisited, Qt::DotLine, &MotionFrame::swing},
    Series{"Jolt", QPalette::WindowText, Qt::DashDotLine, &MotionFrame::jolt},
};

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
  setAccessibleName("Motion plot");
  setAccessibleDescription(QString::fromStdString(model_.describe()));
  setToolTip(
      "The last 10 seconds of roll, tilt, swing and jolt. Triangles mark swings, diamonds "
      "strikes, squares hits; the faint lines are the levels that set them off.");
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Every pixel is painted here, so Qt need not draw the window's background behind it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize MotionPlot::sizeHint() const { return {kPreferredWidth, kPreferredHeight}; }
QSize MotionPlot::minimumSizeHint() const { return {kMinimumWidth, kMinimumHeight}; }

void MotionPlot::push(const MotionFrame& frame) {
  // A full window of one and the same tick looks the same after one more of it: at rest on a
  // steady sensor the plot costs nothing.
  const bool unchanged = model_.size() == MotionPlotModel::kCapacity && model_.at(0) == frame &&
                         model_.latest() == frame && model_.marks().empty() && isUniform();
  model_.push(frame);
  if (unchanged) return;
  setAccessibleDescription(QString::fromStdString(model_.describe()));
  update();
}

bool MotionPlot::isUniform() const {
  for (std::size_t i = 1; i < model_.size(); ++i) {
    if (!(model_.at(i) == model_.at(0))) return false;
  }
  return true;
}

void MotionPlot::clear() {
  model_.clear();
  setAccessibleDescription(QString::fromStdString(model_.describe()));
  update();
}

void MotionPlot::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPalette& pal = palette();
  painter.fillRect(rect(), pal.color(QPalette::Base));

  // The legend: one sample stroke per series with its name.
  const QFontMetrics metrics = fontMetrics();
  const int legendHeight = metrics.height() + kMargin;
  int x = kMargin;
  for (const Series& series : kSeries) {
    QPen pen(pal.color(series.colour), kSeriesWidth, series.dash);
    painter.setPen(pen);
    const int y = kMargin + metrics.height() / 2;
    painter.drawLine(x, y, x + 3 * kMargin, y);
    x += 4 * kMargin;
    painter.setPen(pal.color(QPalette::Text));
    painter.drawText(x, kMargin + metrics.ascent(), series.name);
    x += metrics.horizontalAdvance(series.name) + 2 * kMargin;
  }
  painter.setPen(pal.color(QPalette::Text));
  const QString marks = QString::fromUtf8("\u25B3 swing  \u25C6 strike  \u25A0 hit");
  painter.drawText(x, kMargin + metrics.ascent(), marks);

  const QRectF area(kMargin, legendHeight + kMargin, width() - 2 * kMargin,
                    height() - legendHeight - 2 * kMargin);
  if (area.height() <= 0 || area.width() <= 0) return;
  const double extent = model_.yExtent() * kHeadroom;
  const auto yOf = [&](double value) {
    return area.center().y() - value / extent * area.height() / 2;
  };
  const double step = area.width() / static_cast<double>(MotionPlotModel::kCapacity - 1);
  // The newest tick sits at the right edge; older ones scroll to the left.
  const std::size_t offset = MotionPlotModel::kCapacity - model_.size();
  const auto xOf = [&](std::size_t index) {
    return area.left() + static_cast<double>(offset + index) * step;
  };

  // Straight horizontal lines need no antialiasing, and without it a dashed line is cheap.
  painter.setRenderHint(QPainter::Antialiasing, false);
  QColor faint = pal.color(QPalette::Mid);
  faint.setAlpha(kFaintAlpha);
  painter.setPen(QPen(faint, 1));
  painter.drawLine(QPointF(area.left(), yOf(0)), QPointF(area.right(), yOf(0)));
  const GestureLines lines = model_.lines();
  painter.setPen(QPen(faint, 1, Qt::DashLine));
  for (const double line : {lines.swing, -lines.swing, lines.strike, lines.hit}) {
    if (line != 0)
      painter.drawLine(QPointF(area.left(), yOf(line)), QPointF(area.right(), yOf(line)));
  }

  painter.setRenderHint(QPainter::Antialiasing);
  for (const Series& series : kSeries) {
    if (model_.empty()) break;
    QPolygonF line;
    line.reserve(static_cast<qsizetype>(model_.size()));
    for (std::size_t i = 0; i < model_.size(); ++i) {
      line.append(QPointF(xOf(i), yOf(model_.at(i).*series.value)));
    }
    painter.setPen(QPen(pal.color(series.colour), kSeriesWidth, series.dash));
    painter.drawPolyline(line);
  }

  // Marks sit on the jolt for strikes and hits and on the swing for swings.
  painter.setPen(QPen(pal.color(QPalette::Text), 1.2));
  for (const PlotMark& mark : model_.marks()) {
    const MotionFrame& frame = model_.at(mark.index);
    const double value = mark.kind == MarkKind::kSwing ? frame.swing : frame.jolt;
    drawMark(painter, QPointF(xOf(mark.index), yOf(value)), mark.kind);
  }
}

}  // namespace lumiwand::qt
