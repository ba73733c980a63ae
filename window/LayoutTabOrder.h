#pragma once

#include <vector>

class QWidget;

namespace lumiwand::qt {

// The controls under root that Tab stops at, in the order their layouts place them: top to
// bottom, then in reading order along a row, nested layouts in place. Hidden ones are included,
// so a control shown later already has its place.
std::vector<QWidget*> tabStopsInLayoutOrder(QWidget& root);

// Makes Tab follow the layout's order under root, whatever order the controls were made in.
void followLayoutTabOrder(QWidget& root);

}  // namespace lumiwand::qt
