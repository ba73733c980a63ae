#include "window/ReadoutRows.h"

#include <QEvent>
#include <QGridLayout>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <array>

#include "window/WindowPlacement.h"

namespace lumiwand::qt {
namespace {

// Pairs in one row, from the widest arrangement to the most compact.
constexpr std::array kPairsPerRow{4, 2};
constexpr int kWidgetsPerPair = 2;
constexpr int kFieldStretch = 1;

}  // namespace

std::size_t firstThatFits(const std::vector<int>& widths, int room) {
  for (std::size_t i = 0; i < widths.size(); ++i) {
    if (widths[i] <= room) return i;
  }
  return widths.empty() ? 0 : widths.size() - 1;
}

ReadoutRows::ReadoutRows(QWidget& window, QWidget& box)
    : QObject(&box), window_(window), box_(box), grid_(nullptr) {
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

bool ReadoutRows::eventFilter(QObject* /*watched*/, QEvent* event) {
  if (event->type() == QEvent::ScreenChangeInternal) fit();
  return false;
}

void ReadoutRows::fit() {
  const QScreen* screen = window_.screen();
  std::vector<int> widths;
  for (const int pairs : kPairsPerRow) {
    arrange(pairs);
    widths.push_back(contentMinimum(window_).width());
  }
  const int room = screen != nullptr ? screen->availableGeometry().width() : widths.front();
  arrange(kPairsPerRow.at(firstThatFits(widths, room)));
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
