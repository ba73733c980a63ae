/*
 * Registers a factory with Qt's accessibility layer that picks a role by the object's actual class
 * and wraps the widget in a standard interface carrying it.
 */
#include "window/ViewAccessibility.h"

#include <QAccessibleWidget>

#include "window/BladeGlow.h"
#include "window/MotionPlot.h"
#include "window/StatusLine.h"

namespace lumiwand::qt {
namespace {

QAccessibleInterface* viewAccessible(const QString& /*className*/, QObject* object) {
  if (auto* plot = qobject_cast<MotionPlot*>(object)) {
    return new QAccessibleWidget(plot, QAccessible::Chart);
  }
  if (auto* blade = qobject_cast<BladeGlow*>(object)) {
    return new QAccessibleWidget(blade, QAccessible::Graphic);
  }
  // The role a screen reader's "read the status bar" command looks for.
  if (auto* status = qobject_cast<StatusLine*>(object)) {
    return new QAccessibleWidget(status, QAccessible::StatusBar);
  }
  // Null means "not handled here", so Qt goes on to its other factories for all remaining objects.
  return nullptr;
}

}  // namespace

void installViewAccessibility() {
  // The static's initialiser runs on the first call only, so repeated calls do not register the
  // factory again.
  static const bool installed = [] {
    QAccessible::installFactory(viewAccessible);
    return true;
  }();
  (void)installed;
}

}  // namespace lumiwand::qt
