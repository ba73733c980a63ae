#pragma once

#include <QList>
#include <QPoint>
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

// Where a helper window of `size` (its frame included) goes beside `window` (its frame) on
// `screen`: right of it when it fits there, else left of it, else over the window's right part;
// its top level with the window's, moved just far enough to lie on the screen.
QPoint placeBeside(const QRect& window, const QSize& size, const QRect& screen);

// Places `panel` beside `window` (placeBeside, on the window's screen) each time it is shown, so
// it opens next to the window it belongs to rather than where the window manager puts new
// windows.
void keepBeside(QWidget& panel, QWidget& window);

// The size the window's content needs at least, at its font and scale now.
QSize contentMinimum(const QWidget& window);

// What a window manager's title bar takes of a screen's height, about, for a window whose
// frame is not known yet.
inline constexpr int kAssumedTitleBar = 32;

// Sizes a top-level window not yet shown to its natural size (its size hint), no larger than
// its screen's available area less a title bar, and never smaller than its content: Qt alone
// opens a window at two thirds of a small screen at most, and on a 640 x 400 screen that is the
// window's minimum, the plot squeezed to three labels.
void takeNaturalSize(QWidget& window);

// Keeps a top-level window no larger than all screens together, as screens come, go and change:
// a window resized beyond them (by a tool, or a window manager that lets it) shows nothing more,
// yet its buffers would grow with it. Never smaller than its content, though: a window whose
// content cannot fit the screens is better partly off them than squeezed into overlap.
void boundToScreens(QWidget& window);

}  // namespace lumiwand::qt
