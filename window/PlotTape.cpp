#include "window/PlotTape.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace lumiwand::qt {
namespace {

// How far a series' pixels reach beyond its points: half the pen, its square cap turned any
// way, and the antialiasing's pixel, with room to spare.
constexpr double kReach = 2 * kSeriesWidth + 1;

std::uint64_t oldestTick(const MotionPlotModel& model) { return model.ticks() - model.size() + 1; }

const MotionFrame& frameOf(const MotionPlotModel& model, std::uint64_t tick) {
  return model.at(static_cast<std::size_t>(tick - oldestTick(model)));
}

std::size_t slotOf(std::uint64_t tick) {
  return static_cast<std::size_t>(tick % MotionPlotModel::kCapacity);
}

// The length after which each series' dash pattern repeats, in logical units; 0 for a solid
// line.
const std::array<double, kSeries.size()>& patternLengths() {
  static const std::array<double, kSeries.size()> lengths = [] {
    std::array<double, kSeries.size()> result{};
    for (std::size_t s = 0; s < kSeries.size(); ++s) {
      if (kSeries[s].dash == Qt::SolidLine) continue;
      const QList<qreal> pattern = seriesPen(QColor(), kSeries[s]).dashPattern();
      result[s] = std::accumulate(pattern.begin(), pattern.end(), 0.0) * kSeriesWidth;
    }
    return result;
  }();
  return lengths;
}

}  // namespace

void PlotTape::reset() {
  image_ = QImage();
  key_ = Key{};
  drawn_ = 0;
}

double PlotTape::uOf(std::uint64_t tick) const {
  return static_cast<double>(tick) * key_.scale.step() - base_;
}

double PlotTape::xOf(const MotionPlotModel& model, std::size_t index) const {
  return uOf(oldestTick(model) + index) + shift_;
}

void PlotTape::paint(QPainter& painter, const MotionPlotModel& model, const PlotScale& scale,
                     const QRectF& band, const SeriesColours& colours, qreal pixelRatio) {
  if (model.empty() || scale.isEmpty() || band.isEmpty()) return;
  const Key key{scale, band, pixelRatio, colours};
  const std::uint64_t newest = model.ticks();
  const bool onStrip =
      key == key_ && !image_.isNull() && drawn_ >= oldestTick(model) && drawn_ <= newest;
  if (!onStrip) {
    start(model, key, colours);
  } else if (drawn_ < newest) {
    extend(model, newest, colours);
  }

  // The newest tick on the area's right edge, the strip moved by whole pixels so its pixels
  // land on the widget's as they were drawn. Where the window crosses the strip's end, it is
  // shown in two pieces.
  const double shiftPixels = std::round((scale.area.right() - uOf(newest)) * pixelRatio);
  shift_ = shiftPixels / pixelRatio;
  const auto shift = static_cast<std::int64_t>(shiftPixels);
  const auto left = static_cast<std::int64_t>(std::round(scale.area.left() * pixelRatio));
  const auto right =
      static_cast<std::int64_t>(std::ceil((scale.area.right() + kReach) * pixelRatio));
  const double top = std::round(band.top() * pixelRatio) / pixelRatio;
  forEachTurn(left - shift, right - shift,
              [&](std::int64_t origin, std::int64_t from, std::int64_t to) {
                const QRectF source(static_cast<double>(from - origin), 0,
                                    static_cast<double>(to - from), image_.height());
                const QRectF target(static_cast<double>(from + shift) / pixelRatio, top,
                                    source.width() / pixelRatio, source.height() / pixelRatio);
                painter.drawImage(target, image_, source);
              });
}

template <typename Piece>
void PlotTape::forEachTurn(std::int64_t from, std::int64_t to, Piece piece) const {
  const std::int64_t width = image_.width();
  const auto turnOf = [width](std::int64_t column) {
    return (column >= 0 ? column : column - width + 1) / width;
  };
  for (std::int64_t turn = turnOf(from); turn <= turnOf(to - 1); ++turn) {
    const std::int64_t start = turn * width;
    piece(start, std::max(from, start), std::min(to, start + width));
  }
}

void PlotTape::start(const MotionPlotModel& model, const Key& key, const SeriesColours& colours) {
  key_ = key;
  const qreal ratio = key.pixelRatio;
  // The window, the caps at both its ends, and room for the columns a tick draws.
  const QSize size(static_cast<int>(std::ceil((key.scale.area.width() + 4 * kReach) * ratio)),
                   static_cast<int>(std::ceil(key.band.height() * ratio)));
  if (image_.size() != size) image_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
  image_.setDevicePixelRatio(ratio);
  image_.fill(Qt::transparent);
  const std::uint64_t oldest = oldestTick(model);
  // Every tick at the same fraction of a pixel on any strip, however long the plot has run: the
  // picture does not depend on when the strip started.
  base_ = std::floor(static_cast<double>(oldest) * key.scale.step() * ratio) / ratio;
  for (auto& lengths : length_) lengths[slotOf(oldest)] = 0;
  drawn_ = oldest;
  measure(model, model.ticks());
  draw(model, oldest, model.ticks(), uOf(oldest) - kReach, colours);
}

void PlotTape::extend(const MotionPlotModel& model, std::uint64_t newest,
                      const SeriesColours& colours) {
  const std::uint64_t last = drawn_;
  measure(model, newest);
  // From the last tick's cap, which the new segment's join replaces, to the new tick's cap;
  // every segment reaching into these columns is drawn again, from a point far enough to the
  // left that its start cap falls outside them.
  const double left = uOf(last) - kReach;
  std::uint64_t from = last;
  while (from > oldestTick(model) && uOf(from) + kReach > left - 1) --from;
  draw(model, from, newest, left, colours);
}

void PlotTape::measure(const MotionPlotModel& model, std::uint64_t newest) {
  const PlotScale& scale = key_.scale;
  for (std::size_t s = 0; s < kSeries.size(); ++s) {
    const double period = patternLengths()[s];
    if (period == 0) continue;
    const auto value = kSeries[s].value;
    for (std::uint64_t t = drawn_ + 1; t <= newest; ++t) {
      const double rise =
          scale.yOf(frameOf(model, t).*value) - scale.yOf(frameOf(model, t - 1).*value);
      length_[s][slotOf(t)] =
          std::fmod(length_[s][slotOf(t - 1)] + std::hypot(scale.step(), rise), period);
    }
  }
  drawn_ = newest;
}

void PlotTape::draw(const MotionPlotModel& model, std::uint64_t from, std::uint64_t to, double left,
                    const SeriesColours& colours) {
  const qreal ratio = key_.pixelRatio;
  const QRectF& band = key_.band;
  QPainter painter(&image_);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto first = static_cast<std::int64_t>(std::floor(left * ratio));
  // One column past the cap: the window is shown shifted by a rounded whole pixel, which may
  // bring that column into view, and it must not show what an earlier turn left there.
  const auto last = static_cast<std::int64_t>(std::ceil((uOf(to) + kReach) * ratio)) + 1;
  forEachTurn(first, last, [&](std::int64_t origin, std::int64_t begin, std::int64_t end) {
    // x as the ticks' u less the turns before, y as the widget's.
    painter.resetTransform();
    painter.translate(-static_cast<double>(origin) / ratio, -band.top());
    const QRectF columns(static_cast<double>(begin) / ratio, band.top(),
                         static_cast<double>(end - begin) / ratio, band.height());
    painter.setClipRect(columns);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(columns, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (std::size_t s = 0; s < kSeries.size(); ++s) {
      const Series& series = kSeries[s];
      points_.clear();
      for (std::uint64_t t = from; t <= to; ++t) {
        points_.append(QPointF(uOf(t), key_.scale.yOf(frameOf(model, t).*series.value)));
      }
      QPen pen = seriesPen(colours[s], series);
      // The pattern goes on where the path so far left it; the offset counts pen widths.
      pen.setDashOffset(length_[s][slotOf(from)] / kSeriesWidth);
      painter.setPen(pen);
      painter.drawPolyline(points_);
    }
  });
}

}  // namespace lumiwand::qt
