#pragma once
// Fast trigonometry for distances: an arcsine from precomputed Taylor
// tables and the earth's diameter by latitude. Tables are built once, on
// first use, and shared read-only.

namespace nimbo::geo {

// asin(x) with four-term Taylor steps between 8193 table points up to
// sin(73°) and a rational approximation above; NaN for |x| > 1.
double FastAsin(double x);

// WGS 84 diameter in kilometres at latitude `latRadians`.
double EarthDiameter(double latRadians);

}  // namespace nimbo::geo
