#pragma once

namespace lumiwand::qt {

// Gives the live view's painted widgets the roles screen readers know (a chart, a picture, a status
// bar) instead of an anonymous filler. Safe to call more than once.
void installViewAccessibility();

}  // namespace lumiwand::qt
