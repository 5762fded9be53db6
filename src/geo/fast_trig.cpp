/*
 * Builds two tables lazily and answers from them: arcsine values with scaled derivatives, and
 * earth diameters by latitude. FastAsin mirrors negative input and uses a Taylor polynomial around
 * the nearest table point up to sin(73°). Between there and 1 it uses a rational approximation.
 * EarthDiameter rounds the absolute latitude to the nearest of 1025 steps over a quarter turn.
 */
#include "geo/fast_trig.h"

#include <array>
#include <cmath>
#include <vector>

namespace nimbo::geo {
namespace {

// Table points run from 0 to kAsinTabs inclusive.
constexpr int kAsinTabs = 8192;
constexpr double kAsinMaxValueForTabs = 0.9563047559630354;  // sin(1.2740903539558606) = sin(73°)
constexpr double kAsinDelta = kAsinMaxValueForTabs / kAsinTabs;
constexpr double kAsinIndexer = 1 / kAsinDelta;
constexpr double kAsinPio2Hi = 1.5707963267948966;
constexpr double kAsinPio2Lo = 6.123233995736766e-17;
constexpr double kAsinPs0 = 1.0 / 6.0;
constexpr double kAsinPs1 = -0.3255658186224009;
constexpr double kAsinPs2 = 0.20121253213486293;
constexpr double kAsinPs3 = -0.04005553450067941;
constexpr double kAsinPs4 = 7.915349942898145e-4;
constexpr double kAsinPs5 = 3.479331075960212e-5;
constexpr double kAsinQs1 = -2.403394911734414;
constexpr double kAsinQs2 = 2.0209457602335057;
constexpr double kAsinQs3 = -0.6882839716054533;
constexpr double kAsinQs4 = 0.07703815055590194;

constexpr int kRadiusTabsSize = 1025;
constexpr double kRadiusDelta = 3.141592653589793 / 2 / (kRadiusTabsSize - 1);
constexpr double kRadiusIndexer = 1 / kRadiusDelta;

struct AsinTables {
  std::vector<double> value, der1, der2, der3, der4;
  // Each entry holds asin and its first four derivatives, already divided by 1!, 2!, 3! and 4!, so
  // FastAsin can sum powers of delta directly in Horner form.
  AsinTables() : value(kAsinTabs + 1), der1(kAsinTabs + 1), der2(kAsinTabs + 1), der3(kAsinTabs + 1), der4(kAsinTabs + 1) {
    for (int i = 0; i <= kAsinTabs; ++i) {
      const double x = i * kAsinDelta;
      const double oneMinusXSqInv = 1.0 / (1 - x * x);
      const double oneMinusXSqInv05 = std::sqrt(oneMinusXSqInv);
      const double oneMinusXSqInv15 = oneMinusXSqInv05 * oneMinusXSqInv;
      const double oneMinusXSqInv25 = oneMinusXSqInv15 * oneMinusXSqInv;
      const double oneMinusXSqInv35 = oneMinusXSqInv25 * oneMinusXSqInv;
      value[i] = std::asin(x);
      der1[i] = oneMinusXSqInv05;
      der2[i] = x * oneMinusXSqInv15 / 2;
      der3[i] = (1 + 2 * x * x) * oneMinusXSqInv25 / 6;
      der4[i] = (5 + 2 * x * (2 + x * (5 - 2 * x))) * oneMinusXSqInv35 / 24;
    }
  }
};

const AsinTables& asinTables() {
  static const AsinTables tables;
  return tables;
}

const std::array<double, kRadiusTabsSize>& diameterTable() {
  static const std::array<double, kRadiusTabsSize> table = [] {
    std::array<double, kRadiusTabsSize> t{};
    // a and b are the equatorial and polar radii in metres. The two ends are set directly; the
    // rest use the geocentric radius formula, doubled and turned into kilometres.
    constexpr double a = 6378137;
    constexpr double b = 6356752.31420;
    const double a2 = a * a;
    const double b2 = b * b;
    t[0] = 2 * a / 1000;
    t[kRadiusTabsSize - 1] = 2 * b / 1000;
    for (int i = 1; i < kRadiusTabsSize - 1; ++i) {
      const double lat = 3.141592653589793 * i / (2 * kRadiusTabsSize - 1);
      const double one = std::pow(a2 * std::cos(lat), 2);
      const double two = std::pow(b2 * std::sin(lat), 2);
      const double three = std::pow(a * std::cos(lat), 2);
      const double four = std::pow(b * std::sin(lat), 2);
      t[i] = 2 * std::sqrt((one + two) / (three + four)) / 1000;
    }
    return t;
  }();
  return table;
}

}  // namespace

double FastAsin(double x) {
  const bool negative = x < 0;
  if (negative) x = -x;
  double result;
  if (x <= kAsinMaxValueForTabs) {
    const auto& t = asinTables();
    // Rounding picks the nearest point, so delta lies within half a step either side. Any x up to
    // the table limit gives an index of at most kAsinTabs, the last entry.
    const int index = static_cast<int>(x * kAsinIndexer + 0.5);
    const double delta = x - index * kAsinDelta;
    result = t.value[index] + delta * (t.der1[index] + delta * (t.der2[index] + delta * (t.der3[index] + delta * t.der4[index])));
  } else if (x < 1) {
    // Above the tables, asin(x) = π/2 − 2·asin(√((1 − x)/2)). π/2 is split into a high and a low
    // part to keep precision in the subtraction.
    const double z0 = (1 - x) * 0.5;
    const double p = z0 * (kAsinPs0 + z0 * (kAsinPs1 + z0 * (kAsinPs2 + z0 * (kAsinPs3 + z0 * (kAsinPs4 + z0 * kAsinPs5)))));
    const double q = 1 + z0 * (kAsinQs1 + z0 * (kAsinQs2 + z0 * (kAsinQs3 + z0 * kAsinQs4)));
    const double s = std::sqrt(z0);
    const double z = s + s * (p / q);
    result = kAsinPio2Hi - ((z + z) - kAsinPio2Lo);
  } else if (x == 1) {
    result = kAsinPio2Hi;
  } else {
    // NaN input fails every comparison above and also ends here.
    return std::nan("");
  }
  return negative ? -result : result;
}

double EarthDiameter(double latRadians) {
  // Converting NaN to int is undefined, so NaN returns 0 first. The absolute value lets one table
  // serve both hemispheres.
  if (std::isnan(latRadians)) return 0;
  const int index = static_cast<int>(std::fabs(latRadians) * kRadiusIndexer + 0.5) % kRadiusTabsSize;
  return diameterTable()[index];
}

}  // namespace nimbo::geo
