#pragma once
// The textual forms that messages use for values: a quoted string (`%q`),
// a double in its default form (`%v`), and the JSON number form. One module
// serves every message so that the same value always prints the same way.

#include <cstdint>
#include <string>
#include <string_view>

namespace boost::json {
class value;
}

namespace nimbo {

// Double-quoted with \" \\ \a \b \f \n \r \t \v escapes, \xNN for control
// bytes and bytes of invalid UTF-8, \uNNNN / \UNNNNNNNN for other
// non-printable characters.
std::string Quote(std::string_view s);
void AppendQuoted(std::string& out, std::string_view s);

// Default form of a double: %g exponent rule (exponent form below 1e-4 and
// from 1e+06 on) with the shortest round-trip digits and an exponent of at
// least two digits: 100000, 1e+06, 1.5e-05, +Inf, NaN.
std::string FormatDouble(double value);

// JSON form of a double: shortest round-trip digits, plain notation when
// 1e-6 <= |x| < 1e21, exponent notation otherwise without a leading zero in
// the exponent (1e+21, 1e-7). Not defined for NaN and infinities.
void AppendJsonDouble(std::string& out, double value);

// Default form of a parsed JSON value, as messages show a value they could
// not use: a string as it is, a number as a double (FormatDouble), true or
// false, <nil> for null, an array as [a b c] and an object as map[k1:v1
// k2:v2] in key order, elements in their own forms.
std::string FormatJsonValue(const boost::json::value& value);

// A duration in nanoseconds as 1h2m3.5s, 1.5ms, 350µs, 0s.
std::string FormatDuration(int64_t nanoseconds);

}  // namespace nimbo
