#include "window/BladeGlow.h"

#include <QPainter>
#include <QRadialGradient>

namespace lumiwand::qt {
namespace {

constexpr const char* kBladePicture = ":/lumiwand/blade.svg";
constexpr int kFrameMs = 16;  // about 60 frames a second while the glow moves
constexpr int kPreferredWidth = 320;
constexpr int kPreferredHeight = 56;
constexpr int kMinimumWidth = 160;
// Shorter than it likes where the screen is short: the picture scales, and stays clear.
constexpr int kMinimumHeight = 24;
constexpr qreal kDimmedOpacity = 0.35;
constexpr int kMaxGlowAlpha = 230;
// The picture's own proportions: a 320 x 40 drawing, the beam from x = 80 on.
constexpr qreal kPictureAspect = 320.0 / 40.0;
constexpr qreal kBeamStart = 80.0 / 320.0;

}  // namespace

BladeGlow::BladeGlow(QWidget* parent) : QWidget(parent), picture_(kBladePicture) {
  setObjectName("blade");
  setAccessibleName(tr("Blade picture"));
  setToolTip(
      tr("The blade: lit while it is on; it glows when a strike or hit flashes the keyboard"));
  // Its preferred height at most: the height a window has to spare goes to the plot.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
  frames_.setInterval(kFrameMs);
  connect(&frames_, &QTimer::timeout, this, &BladeGlow::animate);
  clock_.start();
  describe();
}

QSize BladeGlow::sizeHint() const { return {kPreferredWidth, kPreferredHeight}; }
QSize BladeGlow::minimumSizeHint() const { return {kMinimumWidth, kMinimumHeight}; }

void BladeGlow::setLit(bool lit) {
  if (lit == lit_) return;
  lit_ = lit;
  describe();
  update();
}

void BladeGlow::request(int level, int fadeMs) {
  const GlowModel::Millis now = clock_.elapsed();
  const int before = glow_.levelAt(now);
  glow_.request(now, level, fadeMs);
  const int after = glow_.levelAt(now);
  if (after > before) {
    ++flashes_;
    describe();
  }
  const bool moving = glow_.movingAt(now);
  if (moving && !frames_.isActive()) frames_.start();
  // A quiet tick asks for dark on a dark blade ten times a second: nothing to redraw then.
  if (glowEnabled_ && (moving || after != before)) update();
}

void BladeGlow::restartFlashCount() {
  flashes_ = 0;
  describe();
}

void BladeGlow::setGlowEnabled(bool enabled) {
  glowEnabled_ = enabled;
  update();
}

void BladeGlow::setColour(Rgb colour) {
  const QColor chosen(colour.red, colour.green, colour.blue);
  if (chosen == colour_) return;
  colour_ = chosen;
  update();
}

double BladeGlow::brightness() const {
  return glowEnabled_ ? glow_.brightnessAt(clock_.elapsed()) : 0.0;
}

void BladeGlow::animate() {
  if (!glow_.movingAt(clock_.elapsed())) frames_.stop();
  update();
}

void BladeGlow::describe() {
  QString text = lit_ ? tr("On") : tr("Off");
  if (flashes_ > 0) text += tr(", %n flashes so far", nullptr, flashes_);
  setAccessibleDescription(text);
}

void BladeGlow::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Fit the drawing's proportions into the widget, centred.
  qreal w = width();
  qreal h = w / kPictureAspect;
  if (h > height() * 0.8) {
    h = height() * 0.8;
    w = h * kPictureAspect;
  }
  const QRectF target((width() - w) / 2, (height() - h) / 2, w, h);

  const double glow = brightness();
  if (glow > 0) {
    // A halo around the beam in the blade's colour (the theme's accent until one is given), as
    // strong as the keyboard light.
    const QRectF beam(target.left() + target.width() * kBeamStart, target.top(),
                      target.width() * (1 - kBeamStart), target.height());
    QColor accent = colour_.isValid() ? colour_ : palette().color(QPalette::Highlight);
    accent.setAlpha(static_cast<int>(kMaxGlowAlpha * glow));
    QColor clear = accent;
    clear.setAlpha(0);
    const QRectF halo = beam.adjusted(-h, -h * 0.6, h, h * 0.6);
    QRadialGradient gradient(halo.center(), halo.width() / 2);
    gradient.setColorAt(0, accent);
    gradient.setColorAt(1, clear);
    painter.save();
    painter.translate(halo.center());
    painter.scale(1.0, halo.height() / halo.width());
    painter.translate(-halo.center());
    painter.fillRect(
        QRectF(halo.left(), halo.center().y() - halo.width() / 2, halo.width(), halo.width()),
        gradient);
    painter.restore();
  }
  // Rendered at the device's pixel ratio, so it stays crisp at 2x; the glow and the dimming
  // are painted over and under it, so the drawing itself is only rendered again for a new size.
  const qreal ratio = devicePixelRatioF();
  const QSize size = target.size().toSize();
  if (size != renderedSize_ || ratio != renderedRatio_) {
    rendered_ = picture_.pixmap(size, ratio, QIcon::Normal, QIcon::On);
    renderedSize_ = size;
    renderedRatio_ = ratio;
  }
  painter.setOpacity(lit_ ? 1.0 : kDimmedOpacity);
  painter.drawPixmap(target.topLeft(), rendered_);
}

}  // namespace lumiwand::qt
