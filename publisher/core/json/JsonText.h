#pragma once
// The publisher's JSON text: the reader that turns text into a property tree, the writer that
// turns a tree into compact text, escaping, and the pretty printer. This is the publisher's own
// wire format; member order, value text and spacing are part of it.
//
// Sections:
//   1. Errors and limits
//   2. Reading (JsonParser)
//   3. Writing, escaping, pretty printing
//
// The reader is lenient where the format always was (text that ends before a closing bracket
// ends that level; tokens that are not JSON values are kept as text with an error logged), and
// strict about the size and nesting of what it accepts: it runs on an explicit stack, refuses
// documents past its limits with an error, and so never overflows the thread's stack.
//
// Reading is built for large replies: text is scanned a span at a time and kept as a view of
// the document until its property is made; the nodes and their tables come from one arena per
// document (NodeArena), which lives as long as any of its nodes; list elements are found by
// their index without a hash table. The tree is the ordinary PropertyTree all the same.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/Result.h"
#include "publisher/core/json/PropertyTree.h"

namespace Mirelo {

// ---- 1. Errors and limits ----------------------------------------------------------------------

// The error of the reader: the text is not JSON that it can read.
class InvalidJsonFormatException : public std::runtime_error {
public:
    explicit InvalidJsonFormatException(const std::string& message) : std::runtime_error(message) {}
};

struct JsonParseLimits {
    std::size_t maxBytes = 16u * 1024u * 1024u;
    int maxDepth = 256;
};

// ---- 2. Reading --------------------------------------------------------------------------------

class JsonParser {
public:
    // Parses the text into a tree; an empty text gives an empty tree. Format errors and limits
    // are reported as InvalidJsonFormatException; a key that occurs twice in one object is
    // refused by the tree (raised or logged by the error policy; the first occurrence stays).
    static PropertyTreePtr Parse(std::string_view text, const JsonParseLimits& limits = {});
    // The same with every failure as a value, for outside input.
    static engine::Result<PropertyTreePtr> TryParse(std::string_view text, const JsonParseLimits& limits = {});

    // An optional "-", "0" or a digit 1-9 and digits, optionally "." and digits, optionally an
    // exponent; nothing else.
    static bool IsValidJsonNumber(std::string_view text);
};

// ---- 3. Writing --------------------------------------------------------------------------------

class JsonTextWriter {
public:
    // Compact text: "[" or "{", every property, then every sub-tree, "," between them.
    static std::string Write(const PropertyTree& tree);
    static void Write(const PropertyTree& tree, std::string& out);
    // Outside quoted text: a line break after "{", "[" and ",", one before "}" and "]", a tab
    // per open level, and a space after ":".
    static std::string PrettyPrintJson(std::string_view compact);
    // Appends the escaped form of the text. Bytes that are not UTF-8 become U+FFFD.
    static void AppendEscaped(std::string_view text, std::string& out);
    // Whether the text may be written as a member name. Keys must be UTF-8: written with
    // replacement characters, two keys that differ only in their broken bytes would become one
    // key and the document could not be read back. A broken key is refused (raised or logged
    // as the error policy says) and its member left out.
    static bool CheckKey(std::string_view key);
};

}  // namespace Mirelo
