#include "window/LayoutDensity.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLayout>
#include <QWidget>
#include <algorithm>

namespace lumiwand::qt {
namespace {

// Enough to tell groups and controls apart; a focus frame still fits.
constexpr int kCompactMargin = 3;
constexpr int kCompactSpacing = 3;

// A layout's spacing each way: a grid keeps two, a box one.
int horizontalSpacingOf(const QLayout& layout) {
  if (const auto* grid = qobject_cast<const QGridLayout*>(&layout)) {
    return grid->horizontalSpacing();
  }
  return layout.spacing();
}
int verticalSpacingOf(const QLayout& layout) {
  if (const auto* grid = qobject_cast<const QGridLayout*>(&layout)) return grid->verticalSpacing();
  return layout.spacing();
}

void setSpacings(QLayout& layout, int horizontal, int vertical) {
  if (auto* grid = qobject_cast<QGridLayout*>(&layout)) {
    grid->setHorizontalSpacing(horizontal);
    grid->setVerticalSpacing(vertical);
  } else if (auto* box = qobject_cast<QBoxLayout*>(&layout)) {
    box->setSpacing(qobject_cast<QHBoxLayout*>(box) != nullptr ? horizontal : vertical);
  }
}

QMargins atMost(const QMargins& margins, int most) {
  return {std::min(margins.left(), most), std::min(margins.top(), most),
          std::min(margins.right(), most), std::min(margins.bottom(), most)};
}

}  // namespace

void LayoutDensity::keepRoomy() {
  QList<QLayout*> layouts = root_.findChildren<QLayout*>();
  if (root_.layout() != nullptr && !layouts.contains(root_.layout())) layouts << root_.layout();
  for (QLayout* layout : layouts) {
    kept_.push_back({layout, layout->contentsMargins(), horizontalSpacingOf(*layout),
                     verticalSpacingOf(*layout)});
  }
}

void LayoutDensity::setCompact(bool compact) {
  if (compact == compact_) return;
  compact_ = compact;
  if (kept_.empty()) keepRoomy();
  for (const Kept& kept : kept_) {
    if (kept.layout == nullptr) continue;
    // Never more room than the layout had: one built without margins keeps none.
    kept.layout->setContentsMargins(compact ? atMost(kept.margins, kCompactMargin) : kept.margins);
    setSpacings(
        *kept.layout,
        compact ? std::min(kept.horizontalSpacing, kCompactSpacing) : kept.horizontalSpacing,
        compact ? std::min(kept.verticalSpacing, kCompactSpacing) : kept.verticalSpacing);
  }
  // Every size any layout or widget item kept goes, also before the window was first shown,
  // when Qt would not yet pass the change up.
  for (const Kept& kept : kept_) {
    if (kept.layout == nullptr) continue;
    kept.layout->invalidate();
    if (QWidget* owner = kept.layout->parentWidget()) owner->updateGeometry();
  }
}

}  // namespace lumiwand::qt
