#pragma once
// Json: the engine's JSON tree and its two doors to text.
//
// The tree is nlohmann's ordered_json, so members keep the order in which they were added or
// read; saved records and wire formats are compared as text and must not reorder.
//
// Parse is for outside input (saves, downloads, configuration, packaged files): it refuses
// text longer than the size limit and nesting deeper than the depth limit before the parser
// sees it, so hostile input can neither exhaust memory nor the stack, and it never throws.
// Dump writes compact text in a fixed, culture-independent number form: a double with a whole
// value inside the exactly representable range is written without a fraction ("15", not
// "15.0"), every other double in its shortest round-trip form.

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/Result.h"

namespace engine {

using JsonNode = nlohmann::ordered_json;

struct JsonLimits {
    std::size_t maxBytes = 8u * 1024u * 1024u;
    int maxDepth = 64;
};

class Json {
public:
    // The tree of `text`, or a message naming what is wrong and where (byte offset).
    static Result<JsonNode> Parse(std::string_view text, const JsonLimits& limits = {});
    // Compact text. Invalid UTF-8 in strings is replaced rather than refused, so dumping a
    // tree built from any input cannot fail.
    static std::string Dump(const JsonNode& node);
    static void DumpTo(const JsonNode& node, std::string& out);

    // The deepest nesting of arrays and objects in `text` (strings skipped), stopping early
    // once `stopAbove` is passed. Exposed for callers that stream text in pieces.
    static int NestingDepth(std::string_view text, int stopAbove);

    // Short name of a node's kind for messages ("object", "array", "string", "number", ...).
    static const char* KindName(const JsonNode& node);
};

}  // namespace engine
