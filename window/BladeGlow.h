#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QIcon>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include "platform/BladeColours.h"
#include "window/model/GlowModel.h"

namespace lumiwand::qt {

// The blade: lit while it is on, dimmed while off, and glowing with the keyboard-light requests
// so a flash shows on every machine. It only redraws while the glow moves.
class BladeGlow : public QWidget {
  Q_OBJECT

 public:
  explicit BladeGlow(QWidget* parent = nullptr);

  void setLit(bool lit);
  bool isLit() const { return lit_; }
  // A keyboard-light request as the controller made it.
  void request(int level, int fadeMs);
  // A new run counts its flashes from none. The glow itself fades out as the new run asks: cut
  // short, it could let two flashes come closer than the screen may show them.
  void restartFlashCount();
  // The user's choice; off shows the blade without any glow.
  void setGlowEnabled(bool enabled);
  // The blade's colour, which the glow shows.
  void setColour(Rgb colour);
  double brightness() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void animate();
  void describe();

  QIcon picture_;
  // picture_ as last painted, and the size and pixel ratio it was asked for: the drawing is
  // rendered once per size, not once per frame.
  QPixmap rendered_;
  QSize renderedSize_;
  qreal renderedRatio_ = 0;
  GlowModel glow_;
  QElapsedTimer clock_;
  QTimer frames_;
  bool lit_ = false;
  bool glowEnabled_ = true;
  QColor colour_;
  int flashes_ = 0;
};

}  // namespace lumiwand::qt
