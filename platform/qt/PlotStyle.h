#pragma once

#include <QPalette>
#include <QPen>
#include <QRectF>
#include <array>
#include <cstdint>

#include "platform/MotionPlotModel.h"

namespace lumiwand::qt {

// How the plot draws a tick's values: one series per readout, and the scale from values to the
// widget. Shared by the widget (legend, lines, marks) and its tape (the series themselves).

inline constexpr qreal kSeriesWidth = 1.6;

// Each series has its own palette colour and its own dash, so no one relies on colour alone.
struct Series {
  const char* name;
  QPalette::ColorRole colour;
  Qt::PenStyle dash;
  std::int32_t MotionFrame::*value;
};
inline constexpr std::array kSeries{
    Series{"Roll", QPalette::Highlight, Qt::SolidLine, &MotionFrame::roll},
    Series{"Tilt", QPalette::Link, Qt::DashLine, &MotionFrame::tilt},
    Series{"Swing", QPalette::LinkVisited, Qt::DotLine, &MotionFrame::swing},
    Series{"Jolt", QPalette::WindowText, Qt::DashDotLine, &MotionFrame::jolt},
};

inline QPen seriesPen(const QPalette& palette, const Series& series) {
  return QPen(palette.color(series.colour), kSeriesWidth, series.dash, Qt::SquareCap,
              Qt::BevelJoin);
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
