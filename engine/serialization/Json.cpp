/*
 * Turns JSON text into a tree under size and depth limits, and turns a tree back into compact
 * text. Reading checks the byte count, then measures the nesting with a flat scan, and only then
 * runs the nlohmann parser, whose exceptions become failed results. Writing walks the tree
 * recursively and appends to one string. Scalars go through the library's own dump, except
 * floating-point nodes, which take an integer form when their value is whole. No state is kept
 * between calls.
 */
#include "engine/serialization/Json.h"

#include <cmath>
#include <cstdint>
#include <exception>

namespace engine {

namespace {

// Up to this magnitude the cast to a 64-bit integer is exact and cannot overflow.
constexpr double kLargestExactWhole = 9007199254740992.0;  // 2^53

void DumpScalar(const JsonNode& node, std::string& out) {
    // An indent of -1 keeps the text on one line; the default error handler would throw on invalid
    // UTF-8.
    out += node.dump(-1, ' ', false, JsonNode::error_handler_t::replace);
}

void DumpNumber(double value, std::string& out) {
    // Whole values print as integers so that a count kept in a double reads as a count, and the
    // text never depends on the machine's locale (nothing here consults it).
    if (std::isfinite(value) && std::floor(value) == value && std::fabs(value) <= kLargestExactWhole) {
        out += std::to_string(static_cast<std::int64_t>(value));
        return;
    }
    // Reached by fractions such as 0.5, by wholes past the limit such as 1e300, and by NaN or
    // infinity, which the library writes as null.
    DumpScalar(JsonNode(value), out);
}

// Recurses once per level, so stack use follows the depth of the tree; Parse bounds that depth for
// the trees it makes.
void DumpNode(const JsonNode& node, std::string& out) {
    switch (node.type()) {
        case JsonNode::value_t::object: {
            out += '{';
            bool first = true;
            for (auto it = node.begin(); it != node.end(); ++it) {
                if (!first) out += ',';
                first = false;
                // The key is wrapped in a node so that it is quoted and escaped like a string
                // value.
                DumpScalar(JsonNode(it.key()), out);
                out += ':';
                DumpNode(it.value(), out);
            }
            out += '}';
            return;
        }
        case JsonNode::value_t::array: {
            out += '[';
            bool first = true;
            for (const JsonNode& element : node) {
                if (!first) out += ',';
                first = false;
                DumpNode(element, out);
            }
            out += ']';
            return;
        }
        case JsonNode::value_t::number_float:
            DumpNumber(node.get<double>(), out);
            return;
        // Integer nodes end up here and keep all their digits, as they never pass through a
        // double.
        default:
            DumpScalar(node, out);
            return;
    }
}

}  // namespace

int Json::NestingDepth(std::string_view text, int stopAbove) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++depth > deepest) {
                    deepest = depth;
                    // With a limit of 64 the scan ends at the 65th open level and returns 65,
                    // whatever the full depth is.
                    if (deepest > stopAbove) return deepest;
                }
                break;
            case ']':
            case '}':
                // Stray closers are the parser's to report; the depth only has to stay sane.
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return deepest;
}

Result<JsonNode> Json::Parse(std::string_view text, const JsonLimits& limits) {
    if (text.size() > limits.maxBytes) {
        return Result<JsonNode>::Fail("JSON text of " + std::to_string(text.size()) + " bytes is over the limit of " +
                                      std::to_string(limits.maxBytes) + " bytes");
    }
    // The nesting is checked before parsing: the tree's own destruction and every recursive
    // reader after it can then rely on a bounded depth.
    if (int depth = NestingDepth(text, limits.maxDepth); depth > limits.maxDepth) {
        return Result<JsonNode>::Fail("JSON nesting is deeper than the limit of " + std::to_string(limits.maxDepth) +
                                      " levels");
    }
    try {
        return JsonNode::parse(text.begin(), text.end());
    } catch (const JsonNode::parse_error& e) {
        // This handler must precede the general one, since parse_error derives from
        // std::exception.
        return Result<JsonNode>::Fail(std::string("malformed JSON: ") + e.what());
    } catch (const std::exception& e) {
        // Catches what is not a syntax error, such as a number too large for a double or a failed
        // allocation.
        return Result<JsonNode>::Fail(std::string("JSON could not be read: ") + e.what());
    }
}

// Appends to `out` without clearing it.
void Json::DumpTo(const JsonNode& node, std::string& out) { DumpNode(node, out); }

std::string Json::Dump(const JsonNode& node) {
    std::string out;
    DumpNode(node, out);
    return out;
}

const char* Json::KindName(const JsonNode& node) {
    switch (node.type()) {
        case JsonNode::value_t::null: return "null";
        case JsonNode::value_t::object: return "an object";
        case JsonNode::value_t::array: return "an array";
        case JsonNode::value_t::string: return "a string";
        case JsonNode::value_t::boolean: return "a boolean";
        case JsonNode::value_t::number_integer:
        case JsonNode::value_t::number_unsigned:
        case JsonNode::value_t::number_float: return "a number";
        case JsonNode::value_t::binary: return "binary data";
        case JsonNode::value_t::discarded: return "nothing";
    }
    return "unknown";
}

}  // namespace engine
