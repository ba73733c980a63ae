/*
 * Gives the plot, the blade and the status line their screen reader roles through a factory that
 * Qt asks for an object's accessible interface.
 */
#include "platform/qt/ViewAccessibility.h"

#include <QAccessibleWidget>

#include "platform/qt/BladeGlow.h"
#include "platform/qt/MotionPlot.h"
#include "platform/qt/StatusLine.h"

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
  // Null passes the object on to Qt's other factories, so other widgets keep their usual
  // interfaces.
  return nullptr;
}

}  // namespace

void installViewAccessibility() {
  // The static's initializer runs once, so repeated calls install a single factory.
  static const bool installed = [] {
    QAccessible::installFactory(viewAccessible);
    return true;
  }();
  (void)installed;
}

}  // namespace lumiwand::qt
