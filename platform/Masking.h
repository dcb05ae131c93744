#pragma once
// Masking: identifiers and tokens never reach the log in the clear. A masked text keeps only
// its last four characters, enough to tell two values apart when reading a log, and nothing
// that could be used in place of the value.

#include <string>
#include <string_view>

namespace platform {

// "****0d3a" for an identifier ending in "0d3a"; "****" for a text of eight characters or
// fewer; "" for an empty text (so that "no identifier" still reads as such).
std::string Mask(std::string_view secret);

// The address with the values of its sensitive query parameters masked (tokens, codes,
// secrets, keys, advertising identifiers), everything else as it was.
std::string MaskUrl(std::string_view url);

}  // namespace platform
