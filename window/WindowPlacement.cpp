#include "window/WindowPlacement.h"

#include <QEvent>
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

// The room left between the main window and a helper window beside it.
constexpr int kBesideGap = 8;

// The first position from which `length` fits into [start, start + room), nearest to `at`.
int fitInto(int at, int length, int start, int room) {
  if (length >= room) return start;
  return std::clamp(at, start, start + room - length);
}

// Places the panel it watches beside the window each time the panel is about to show.
class BesideKeeper : public QObject {
 public:
  BesideKeeper(QWidget& panel, QWidget& window) : QObject(&panel), window_(window) {
    panel.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) place(*static_cast<QWidget*>(watched));
    return false;
  }

 private:
  void place(QWidget& panel) const {
    const QScreen* screen = window_.screen();
    if (screen == nullptr) return;
    // The panel's frame is known only once it was shown; the window's is its best guess.
    const QSize frame = window_.frameGeometry().size() - window_.geometry().size();
    const QSize size = panel.isWindow() && panel.testAttribute(Qt::WA_WState_Created)
                           ? panel.frameGeometry().size()
                           : panel.size() + frame;
    panel.move(placeBeside(window_.frameGeometry(), size, screen->availableGeometry()));
  }

  QWidget& window_;
};

}  // namespace

QPoint placeBeside(const QRect& window, const QSize& size, const QRect& screen) {
  int x = window.right() + 1 + kBesideGap;
  if (x + size.width() > screen.x() + screen.width()) {
    x = window.left() - kBesideGap - size.width();
    if (x < screen.x()) x = window.right() + 1 - size.width();
  }
  return {fitInto(x, size.width(), screen.x(), screen.width()),
          fitInto(window.top(), size.height(), screen.y(), screen.height())};
}

void keepBeside(QWidget& panel, QWidget& window) { new BesideKeeper(panel, window); }

QSize contentMinimum(const QWidget& window) {
  return window.minimumSizeHint().expandedTo(window.minimumSize());
}

void takeNaturalSize(QWidget& window) {
  const QScreen* screen = window.screen();
  if (screen == nullptr) return;
  const QSize room = screen->availableGeometry().size() - QSize(0, kAssumedTitleBar);
  window.resize(window.sizeHint().boundedTo(room).expandedTo(contentMinimum(window)));
}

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
  const QSize minimum = contentMinimum(window);
  // The position as move() takes it, the frame's, so the title bar stays on the screen too.
  const QRect current(window.pos(), window.size());
  const QRect placed = placeOnScreens(current, screens, minimum);
  if (placed.topLeft() != current.topLeft()) window.move(placed.topLeft());
  if (placed.size() != current.size()) window.resize(placed.size());
}

void boundToScreens(QWidget& window) {
  const auto bound = [&window] {
    const QSize all = desktopSize();
    if (!all.isEmpty()) window.setMaximumSize(all.expandedTo(contentMinimum(window)));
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
