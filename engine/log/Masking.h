#pragma once
// Masking: identifiers, tokens and addresses never reach the log in the clear. A masked text
// keeps only its last four characters, enough to tell two values apart when reading a log, and
// nothing that could be used in place of the value. Every address written to a log goes
// through MaskUrl.

#include <string>
#include <string_view>

namespace engine {

// "****0d3a" for an identifier ending in "0d3a"; "****" for a text of eight characters or
// fewer; "" for an empty text (so that "no identifier" still reads as such).
std::string Mask(std::string_view secret);

// The address as it may be logged: the user-info ("user:password@") replaced by "****", every
// query value and the fragment masked, and path segments that look like identifiers (long
// numbers, hexadecimal or UUID-like runs, long tokens mixing letters and digits, anything with
// an '@') masked; scheme, host, port, plain path words and query names stay readable. Control
// characters become '?', so an address cannot forge log lines.
std::string MaskUrl(std::string_view url);

}  // namespace engine
