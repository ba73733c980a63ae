#include "platform/qt/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace lumiwand::qt {
namespace {

qint64 overlapArea(const QRect& a, const QRect& b) {
  const QRect common = a.intersected(b);
  return common.isEmpty() ? 0 : qint64{common.width()} * common.height();
}

// The size of the rectangle around every screen.
QSize desktopSize() {
  QRect all;
  for (const QScreen* screen : QGuiApplication::screens()) all = all.united(screen->geometry());
  return all.size();
}

// The first position from which `length` fits into [start, start + room), nearest to `at`.
int fitInto(int at, int length, int start, int room) {
  if (length >= room) return start;
  return std::clamp(at, start, start + room - length);
}

}  // namespace

QRect placeOnScreens(const QRect& remembered, const QList<QRect>& screens, const QSize& minimum) {
  if (screens.isEmpty()) return remembered;
  const QRect* chosen = &screens.front();
  qint64 most = 0;
  for (const QRect& screen : screens) {
    const qint64 area = overlapArea(remembered, screen);
    if (area > most) {
      most = area;
      chosen = &screen;
    }
  }
  // The minimum wins over the screen: a window cannot be smaller than its content needs.
  const QSize size = remembered.size().boundedTo(chosen->size()).expandedTo(minimum);
  return {fitInto(remembered.x(), size.width(), chosen->x(), chosen->width()),
          fitInto(remembered.y(), size.height(), chosen->y(), chosen->height()), size.width(),
          size.height()};
}

void keepOnScreens(QWidget& window) {
  QList<QRect> screens;
  // The primary screen first: a window that overlaps none goes there.
  if (const QScreen* primary = QGuiApplication::primaryScreen()) {
    screens << primary->availableGeometry();
  }
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen != QGuiApplication::primaryScreen()) screens << screen->availableGeometry();
  }
  const QSize minimum = window.minimumSizeHint().expandedTo(window.minimumSize());
  // The position as move() takes it, the frame's, so the title bar stays on the screen too.
  const QRect current(window.pos(), window.size());
  const QRect placed = placeOnScreens(current, screens, minimum);
  if (placed.topLeft() != current.topLeft()) window.move(placed.topLeft());
  if (placed.size() != current.size()) window.resize(placed.size());
}

void boundToScreens(QWidget& window) {
  const auto bound = [&window] {
    const QSize all = desktopSize();
    if (!all.isEmpty()) window.setMaximumSize(all.expandedTo(window.minimumSize()));
  };
  const auto follow = [&window, bound](const QScreen* screen) {
    QObject::connect(screen, &QScreen::geometryChanged, &window, bound);
  };
  for (const QScreen* screen : QGuiApplication::screens()) follow(screen);
  QObject::connect(qGuiApp, &QGuiApplication::screenAdded, &window,
                   [bound, follow](const QScreen* screen) {
                     follow(screen);
                     bound();
                   });
  QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, &window, bound);
  bound();
}

}  // namespace lumiwand::qt
