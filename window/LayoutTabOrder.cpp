/*
 * Walks widgets and layouts by mutual recursion, depth first, into one list, then chains that
 * list's neighbours as Qt's Tab order.
 */
#include "window/LayoutTabOrder.h"

#include <QLayout>
#include <QWidget>

namespace lumiwand::qt {
namespace {

void collect(const QLayout& layout, std::vector<QWidget*>& stops);

void collect(QWidget& widget, std::vector<QWidget*>& stops) {
  // A container that takes Tab itself comes before the controls inside it.
  if ((widget.focusPolicy() & Qt::TabFocus) != 0) stops.push_back(&widget);
  if (widget.layout() != nullptr) collect(*widget.layout(), stops);
}

void collect(const QLayout& layout, std::vector<QWidget*>& stops) {
  for (int index = 0; index < layout.count(); ++index) {
    QLayoutItem* item = layout.itemAt(index);
    // A spacer is neither widget nor layout, so it adds nothing.
    if (QWidget* widget = item->widget()) {
      collect(*widget, stops);
    } else if (const QLayout* inner = item->layout()) {
      collect(*inner, stops);
    }
  }
}

}  // namespace

std::vector<QWidget*> tabStopsInLayoutOrder(QWidget& root) {
  std::vector<QWidget*> stops;
  collect(root, stops);
  return stops;
}

void followLayoutTabOrder(QWidget& root) {
  const std::vector<QWidget*> stops = tabStopsInLayoutOrder(root);
  // Front to back, since setTabOrder puts the second widget right after the first: A, B, C links
  // A-B, then B-C. Fewer than two stops link nothing.
  for (std::size_t index = 1; index < stops.size(); ++index) {
    QWidget::setTabOrder(stops[index - 1], stops[index]);
  }
}

}  // namespace lumiwand::qt
