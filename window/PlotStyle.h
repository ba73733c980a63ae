#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QPalette>
#include <QPen>
#include <QRectF>
#include <QString>
#include <array>
#include <cstdint>

#include "platform/UserText.h"
#include "window/model/MotionPlotModel.h"

namespace lumiwand::qt {

// How the plot draws a tick's values: one series per readout, and the scale from values to the
// widget. Shared by the widget (legend, lines, marks) and its tape (the series themselves).

inline constexpr qreal kSeriesWidth = 1.6;

// Each series has its own colour and its own dash, so no one relies on colour alone. The colours
// are our own, not the theme's: a theme's accent colours are often shades of one hue (a dark
// theme's highlight and link are both blue), and lines side by side must differ at a glance.
// One set for light backgrounds, one for dark; each stands out from its background and from the
// others, also for the common kinds of colour blindness.
struct Series {
  const char* name;
  QRgb onLight;
  QRgb onDark;
  Qt::PenStyle dash;
  std::int32_t MotionFrame::*value;
};
inline constexpr std::array kSeries{
    Series{QT_TRANSLATE_NOOP("MotionPlot", "Roll"), 0x0072b2, 0x56b4e9, Qt::SolidLine,
           &MotionFrame::roll},
    Series{QT_TRANSLATE_NOOP("MotionPlot", "Tilt"), 0xc2410c, 0xe69f00, Qt::DashLine,
           &MotionFrame::tilt},
    Series{QT_TRANSLATE_NOOP("MotionPlot", "Swing"), 0x00785a, 0x3ecf8e, Qt::DotLine,
           &MotionFrame::swing},
    Series{QT_TRANSLATE_NOOP("MotionPlot", "Jolt"), 0x303030, 0xe0e0e0, Qt::DashDotLine,
           &MotionFrame::jolt},
};

// A series' name in the user's language, as the legend shows it.
inline QString seriesName(const Series& series) {
  return QCoreApplication::translate("MotionPlot", series.name);
}

// The colour of each series, in kSeries' order.
using SeriesColours = std::array<QColor, kSeries.size()>;

// The set that stands out more from `palette`'s background (its Base, which the plot fills).
SeriesColours seriesColours(const QPalette& palette);

inline QPen seriesPen(const QColor& colour, const Series& series) {
  return QPen(colour, kSeriesWidth, series.dash, Qt::SquareCap, Qt::BevelJoin);
}

// Where the values go: `area` in widget coordinates, the newest tick on its right edge, and
// `extent` the value drawn at its top edge (minus it at the bottom).
struct PlotScale {
  QRectF area;
  double extent = 1;

  bool isEmpty() const { return area.width() <= 0 || area.height() <= 0; }
  double yOf(double value) const { return area.center().y() - value / extent * area.height() / 2; }
  // The distance of two ticks: a full window spans the area.
  double step() const { return area.width() / static_cast<double>(MotionPlotModel::kCapacity - 1); }
  bool operator==(const PlotScale&) const = default;
};

}  // namespace lumiwand::qt
