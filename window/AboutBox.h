#pragma once

class QWidget;

namespace lumiwand::qt {

// Help > About Lumiwand: version, licences, the project page and the demo recordings' credits.
void showAboutBox(QWidget* parent);

}  // namespace lumiwand::qt
