#pragma once

#include <QMargins>
#include <QPointer>
#include <vector>

class QLayout;
class QWidget;

namespace lumiwand::qt {

// The room between a window's widgets, roomy (the style's, as the layouts were built) or
// compact (a few pixels), for a screen too small for the roomy window: on a 640 x 400 screen
// (a 1280 x 800 laptop at 2x) the style's margins, spacings and group box paddings alone take
// a fifth of the height. A widget's own size is its business, only the room between changes.
class LayoutDensity {
 public:
  // For every layout under `root` (its own included); each one's margins and spacing as they
  // are when it first goes compact are what roomy gives back.
  explicit LayoutDensity(QWidget& root) : root_(root) {}

  void setCompact(bool compact);
  bool compact() const { return compact_; }

 private:
  struct Kept {
    QPointer<QLayout> layout;
    QMargins margins;
    int horizontalSpacing = -1;
    int verticalSpacing = -1;
  };
  void keepRoomy();

  QWidget& root_;
  std::vector<Kept> kept_;
  bool compact_ = false;
};

}  // namespace lumiwand::qt
