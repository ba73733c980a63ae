#include "window/ReadoutRows.h"

#include <QEvent>
#include <QGridLayout>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <array>
#include <optional>

#include "window/LayoutDensity.h"
#include "window/WindowPlacement.h"

namespace lumiwand::qt {
namespace {

// Pairs in one row, from the widest arrangement to the most compact.
constexpr std::array kPairsPerRow{4, 2};
constexpr int kWidgetsPerPair = 2;
constexpr int kFieldStretch = 1;

}  // namespace

std::size_t firstThatFits(const std::vector<QSize>& sizes, const QSize& room) {
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    if (sizes[i].width() <= room.width() && sizes[i].height() <= room.height()) return i;
  }
  // Too tall anyway: the shortest of those as narrow as the screen hangs off it least.
  std::optional<std::size_t> shortest;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    if (sizes[i].width() <= room.width() &&
        (!shortest || sizes[i].height() < sizes[*shortest].height())) {
      shortest = i;
    }
  }
  return shortest.value_or(sizes.empty() ? 0 : sizes.size() - 1);
}

ReadoutRows::ReadoutRows(QWidget& window, QWidget& box, QWidget* compactable)
    : QObject(&box),
      window_(window),
      box_(box),
      density_(compactable != nullptr ? std::make_unique<LayoutDensity>(*compactable) : nullptr),
      grid_(nullptr) {
  QLayout* old = box.layout();
  int spacing = -1;
  QMargins margins;
  if (old != nullptr) {
    for (int i = 0; i < old->count(); ++i) {
      if (QWidget* widget = old->itemAt(i)->widget()) widgets_.push_back(widget);
    }
    spacing = old->spacing();
    margins = old->contentsMargins();
    delete old;  // its widgets stay the box's children
  }
  grid_ = new QGridLayout(&box);
  grid_->setObjectName("motionLayout");
  grid_->setContentsMargins(margins);
  if (spacing >= 0) grid_->setSpacing(spacing);
  window.installEventFilter(this);
  fit();
}

ReadoutRows::~ReadoutRows() = default;

bool ReadoutRows::compact() const { return density_ != nullptr && density_->compact(); }

bool ReadoutRows::eventFilter(QObject* /*watched*/, QEvent* event) {
  // A window put on a screen before it was first shown hears of it only as it shows.
  if (event->type() == QEvent::ScreenChangeInternal || event->type() == QEvent::Show) fit();
  return false;
}

void ReadoutRows::fit() {
  struct Arrangement {
    int pairsPerRow;
    bool compact;
  };
  std::vector<Arrangement> arrangements;
  for (const bool compact : {false, true}) {
    if (compact && density_ == nullptr) break;
    for (const int pairs : kPairsPerRow) arrangements.push_back({pairs, compact});
  }
  const auto use = [this](const Arrangement& chosen) {
    if (density_ != nullptr) density_->setCompact(chosen.compact);
    arrange(chosen.pairsPerRow);
  };
  std::vector<QSize> sizes;
  for (const Arrangement& arrangement : arrangements) {
    use(arrangement);
    // What the layouts need, not the minimum they set on the window for the arrangement before.
    sizes.push_back(window_.minimumSizeHint());
  }
  const QScreen* screen = window_.screen();
  // The window manager's frame takes its share of the screen too; before it is known, or where
  // it is thinner, at least a title bar's height: a window that fits only without it has its
  // buttons below the screen's edge.
  QSize frame = window_.frameGeometry().size() - window_.geometry().size();
  frame.setHeight(std::max(frame.height(), kAssumedTitleBar));
  const QSize room = screen != nullptr ? screen->availableGeometry().size() - frame : sizes.front();
  use(arrangements.at(firstThatFits(sizes, room)));
  if (window_.layout() != nullptr) window_.layout()->activate();
}

void ReadoutRows::arrange(int pairsPerRow) {
  if (pairsPerRow == pairsPerRow_) return;
  pairsPerRow_ = pairsPerRow;
  for (QWidget* widget : widgets_) grid_->removeWidget(widget);
  const int columns = static_cast<int>(kPairsPerRow.front()) * kWidgetsPerPair;
  for (int column = 0; column < columns; ++column) {
    const bool field = column % kWidgetsPerPair == 1;
    grid_->setColumnStretch(column,
                            field && column < pairsPerRow * kWidgetsPerPair ? kFieldStretch : 0);
  }
  for (std::size_t i = 0; i < widgets_.size(); ++i) {
    const auto pair = static_cast<int>(i) / kWidgetsPerPair;
    const int row = pair / pairsPerRow;
    const int column =
        (pair % pairsPerRow) * kWidgetsPerPair + static_cast<int>(i) % kWidgetsPerPair;
    grid_->addWidget(widgets_[i], row, column);
  }
  // The window's minimum follows the box's new shape at once, also before the window was first
  // shown, when Qt would not yet pass the change up: every layout and every cached size between
  // the box and the window forgets what it knew.
  grid_->invalidate();
  for (QWidget* widget = &box_; widget != nullptr && !widget->isWindow();
       widget = widget->parentWidget()) {
    widget->updateGeometry();
    if (QLayout* around = widget->parentWidget()->layout()) around->invalidate();
  }
}

}  // namespace lumiwand::qt
