#pragma once
// The shortest decimal text that reads back to the same double, laid out as
// the JSON writers and the error texts show numbers: 100.0, -12.5, 0.001,
// 1e300, 1.5e-7 (fixed notation for 1e-5 <= |x| < 1e16, exponent otherwise).

#include <string>

namespace quorvex::records::json_detail {

// Appends a finite value; NaN and infinities are the caller's business.
void append_shortest_finite(std::string& out, double value);

// The text of a floating-point value inside error messages: the shortest
// form for finite values, "NaN", "inf" or "-inf" otherwise.
std::string float_display(double value);

}  // namespace quorvex::records::json_detail
