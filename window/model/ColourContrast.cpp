/*
 * Measures colours in two ways. For contrast, linear() turns the channels into light,
 * relativeLuminance() weighs them into one brightness, and contrastRatio() compares two of those.
 * For difference, toLab() takes the same linear light through XYZ into CIELAB, where
 * colourDistance() measures a straight line.
 */
#include "window/model/ColourContrast.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace lumiwand {
namespace {

constexpr double kChannelMax = 255.0;

// sRGB's transfer curve undone: the channel's share of light, 0..1.
double linear(int channel) {
  const double c = channel / kChannelMax;
  // Near black the curve is a straight line, so channel 10 (0.039) is divided by 12.92, while 11
  // (0.043) already takes the power.
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

struct Lab {
  double l;
  double a;
  double b;
};

// CIELAB's companding of a tristimulus ratio.
double labCurve(double t) {
  constexpr double kEpsilon = 216.0 / 24389.0;
  constexpr double kKappa = 24389.0 / 27.0;
  return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0;
}

Lab toLab(Rgb colour) {
  const double r = linear(colour.red);
  const double g = linear(colour.green);
  const double b = linear(colour.blue);
  // sRGB to XYZ, relative to the D65 white point.
  constexpr std::array kWhite{0.95047, 1.0, 1.08883};
  // Dividing by the white point brings white to about 1 on all three axes, hence l near 100 with a
  // and b near 0.
  const double x = labCurve((0.4124 * r + 0.3576 * g + 0.1805 * b) / kWhite[0]);
  const double y = labCurve((0.2126 * r + 0.7152 * g + 0.0722 * b) / kWhite[1]);
  const double z = labCurve((0.0193 * r + 0.1192 * g + 0.9505 * b) / kWhite[2]);
  return {116.0 * y - 16.0, 500.0 * (x - y), 200.0 * (y - z)};
}

}  // namespace

double relativeLuminance(Rgb colour) {
  return 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) + 0.0722 * linear(colour.blue);
}

double contrastRatio(Rgb a, Rgb b) {
  // Keeps the divisor above zero for black: white on black gives 1.05 / 0.05 = 21.
  constexpr double kFlare = 0.05;
  const double la = relativeLuminance(a);
  const double lb = relativeLuminance(b);
  return (std::max(la, lb) + kFlare) / (std::min(la, lb) + kFlare);
}

double colourDistance(Rgb a, Rgb b) {
  const Lab p = toLab(a);
  const Lab q = toLab(b);
  return std::hypot(p.l - q.l, p.a - q.a, p.b - q.b);
}

}  // namespace lumiwand
