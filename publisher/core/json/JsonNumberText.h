#pragma once
// The text of floating-point numbers as the publisher's JSON writer puts them: the shortest
// digits that read back to the same value, in the invariant culture, with exponent notation
// for very large and very small magnitudes ("1E+20", "1.5E-07"), and "NaN", "Infinity",
// "-Infinity" for the values JSON has no number for. The wire formats of the publisher's
// servers are bound to this form, so it is kept apart from the engine's general number text.

#include <string>

namespace Mirelo {

std::string InvariantDoubleText(double value);
std::string InvariantFloatText(float value);

}  // namespace Mirelo
