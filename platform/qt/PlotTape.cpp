#include "platform/qt/PlotTape.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace lumiwand::qt {
namespace {

// How far a series' pixels reach beyond its points: half the pen, its square cap turned any
// way, and the antialiasing's pixel, with room to spare.
constexpr double kReach = 2 * kSeriesWidth + 1;
// The strip holds this many windows, so it starts afresh once per this many minus one.
constexpr double kWindowsPerStrip = 2;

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
      const QList<qreal> pattern = seriesPen(QPalette(), kSeries[s]).dashPattern();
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
                     const QRectF& band, const QPalette& palette, qreal pixelRatio) {
  if (model.empty() || scale.isEmpty() || band.isEmpty()) return;
  const Key key{scale, band, pixelRatio, palette.cacheKey()};
  const std::uint64_t newest = model.ticks();
  const bool onStrip =
      key == key_ && !image_.isNull() && drawn_ >= oldestTick(model) && drawn_ <= newest;
  if (!onStrip || uOf(newest) + kReach > image_.width() / pixelRatio) {
    start(model, key, onStrip, palette);
  } else if (drawn_ < newest) {
    extend(model, newest, palette);
  }

  // The newest tick on the area's right edge, the strip moved by whole pixels so its pixels
  // land on the widget's as they were drawn.
  const double shiftPixels = std::round((scale.area.right() - uOf(newest)) * pixelRatio);
  shift_ = shiftPixels / pixelRatio;
  const int left = static_cast<int>(std::round(scale.area.left() * pixelRatio));
  const int right = static_cast<int>(std::ceil((scale.area.right() + kReach) * pixelRatio));
  const int top = static_cast<int>(std::round(band.top() * pixelRatio));
  const int sourceLeft = std::max(left - static_cast<int>(shiftPixels), 0);
  const int sourceRight = std::min(right - static_cast<int>(shiftPixels), image_.width());
  if (sourceRight <= sourceLeft) return;
  const QRectF source(sourceLeft, 0, sourceRight - sourceLeft, image_.height());
  const QRectF target((source.left() + shiftPixels) / pixelRatio, top / pixelRatio,
                      source.width() / pixelRatio, source.height() / pixelRatio);
  painter.drawImage(target, image_, source);
}

void PlotTape::start(const MotionPlotModel& model, const Key& key, bool continuing,
                     const QPalette& palette) {
  const std::uint64_t oldest = oldestTick(model);
  std::array<double, kSeries.size()> startLength{};
  if (continuing) {
    for (std::size_t s = 0; s < kSeries.size(); ++s) startLength[s] = length_[s][slotOf(oldest)];
  }
  key_ = key;
  const qreal ratio = key.pixelRatio;
  const QSize size(
      static_cast<int>(std::ceil((kWindowsPerStrip * key.scale.area.width() + 2 * kReach) * ratio)),
      static_cast<int>(std::ceil(key.band.height() * ratio)));
  if (image_.size() != size) image_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
  image_.setDevicePixelRatio(ratio);
  // The oldest tick one reach in, and every tick at the same fraction of a pixel as it would be
  // on any other strip: the picture does not depend on when the strip started.
  base_ = std::floor((static_cast<double>(oldest) * key.scale.step() - kReach) * ratio) / ratio;
  for (std::size_t s = 0; s < kSeries.size(); ++s) length_[s][slotOf(oldest)] = startLength[s];
  drawn_ = oldest;
  measure(model, model.ticks());
  draw(model, oldest, model.ticks(),
       QRectF(QPointF(0, key.band.top()), image_.deviceIndependentSize()), palette);
}

void PlotTape::extend(const MotionPlotModel& model, std::uint64_t newest, const QPalette& palette) {
  const std::uint64_t last = drawn_;
  measure(model, newest);
  // The columns from the last tick's cap, which the new segment's join replaces, to the new
  // tick's cap; every segment reaching into them is drawn again, from a point far enough to the
  // left that its start cap falls outside them.
  const qreal ratio = key_.pixelRatio;
  const double left = std::floor((uOf(last) - kReach) * ratio) / ratio;
  const double right = std::ceil((uOf(newest) + kReach) * ratio) / ratio;
  std::uint64_t from = last;
  while (from > oldestTick(model) && uOf(from) + kReach > left) --from;
  draw(model, from, newest, QRectF(left, key_.band.top(), right - left, key_.band.height()),
       palette);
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

void PlotTape::draw(const MotionPlotModel& model, std::uint64_t from, std::uint64_t to,
                    const QRectF& columns, const QPalette& palette) {
  QPainter painter(&image_);
  // The strip's y is the widget's.
  painter.translate(0, -key_.band.top());
  painter.setClipRect(columns);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(columns, Qt::transparent);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.setRenderHint(QPainter::Antialiasing);
  for (std::size_t s = 0; s < kSeries.size(); ++s) {
    const Series& series = kSeries[s];
    points_.clear();
    for (std::uint64_t t = from; t <= to; ++t) {
      points_.append(QPointF(uOf(t), key_.scale.yOf(frameOf(model, t).*series.value)));
    }
    QPen pen = seriesPen(palette, series);
    // The pattern goes on where the path so far left it; the offset counts pen widths.
    pen.setDashOffset(length_[s][slotOf(from)] / kSeriesWidth);
    painter.setPen(pen);
    painter.drawPolyline(points_);
  }
}

}  // namespace lumiwand::qt
