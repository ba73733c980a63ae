#pragma once

#include <QList>
#include <QRect>
#include <QSize>

class QWidget;

namespace lumiwand::qt {

// Where a remembered window geometry goes on the screens present now: on the screen it overlaps
// most (the first one, when it overlaps none), no larger than that screen and no smaller than
// `minimum`, moved just far enough to lie on it. A geometry remembered from a larger screen, a
// screen since unplugged, or a hand-edited file would otherwise open a window nobody can reach,
// or one whose buffers take gigabytes. Without screens the geometry stays as it is.
QRect placeOnScreens(const QRect& remembered, const QList<QRect>& screens, const QSize& minimum);

// Moves and sizes a top-level window whose geometry was restored, not yet shown, onto the
// available area of the screens present.
void keepOnScreens(QWidget& window);

// Keeps a top-level window no larger than all screens together, as screens come, go and change:
// a window resized beyond them (by a tool, or a window manager that lets it) shows nothing more,
// yet its buffers would grow with it.
void boundToScreens(QWidget& window);

}  // namespace lumiwand::qt
