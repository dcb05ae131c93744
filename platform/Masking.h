#pragma once
// Masking: identifiers and tokens never reach the log in the clear. The platform stand-ins use
// the engine's masking, so that an address reads the same in every log line.

#include <string>
#include <string_view>

namespace platform {

// "****0d3a" for an identifier ending in "0d3a"; "****" for a text of eight characters or
// fewer; "" for an empty text (so that "no identifier" still reads as such).
std::string Mask(std::string_view secret);

// The address as it may be logged (see engine::MaskUrl): user-info, query values, the fragment
// and identifier-like path segments masked.
std::string MaskUrl(std::string_view url);

}  // namespace platform
