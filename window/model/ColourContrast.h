#pragma once

#include "platform/Rgb.h"

namespace lumiwand {

// How bright a colour looks, 0 (black) .. 1 (white), as the accessibility guidelines define it.
double relativeLuminance(Rgb colour);

// The guidelines' contrast ratio of two colours, 1 (the same) .. 21 (black on white). A line or
// mark needs 3 against its background to be made out.
double contrastRatio(Rgb a, Rgb b);

// How different two colours look: their distance in CIELAB (delta E 1976). About 2 is just
// noticeable; lines drawn side by side need tens to be told apart at a glance.
double colourDistance(Rgb a, Rgb b);

}  // namespace lumiwand
