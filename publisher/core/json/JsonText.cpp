#include "publisher/core/json/JsonText.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/text/Utf8.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/utilities/Errors.h"
#include "publisher/core/utilities/Exceptions.h"

namespace Mirelo {

namespace {

// ---- Text helpers ------------------------------------------------------------------------------

bool EscapedAsUnicode(std::uint32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD || (cp >= 0x600 && cp <= 0x604) || cp == 0x70F ||
           cp == 0x17B4 || cp == 0x17B5 || (cp >= 0x200C && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202F) ||
           (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF || (cp >= 0xFFF0 && cp <= 0xFFFF);
}

std::string Snippet(std::string_view text, std::size_t position) {
    const std::size_t start = position > 10 ? position - 10 : 0;
    return std::string(text.substr(start, 30));
}

std::string StructuralError(std::string_view text, std::size_t position, char c) {
    return "JSON error at '" + std::to_string(position) + "' '" + Snippet(text, position) + "': Read a '" +
           std::string(1, c) +
           "' character, but because currently not parsing neither key, nor value, this is not allowed.";
}

// ---- The reader --------------------------------------------------------------------------------

enum class LevelState { KeyWait, KeyDone, Value, ValueDone };

struct Level {
    PropertyTreePtr tree;
    std::string keyInParent;
    bool isList = false;
    LevelState state = LevelState::KeyWait;
    std::string key;
    std::size_t index = 0;
    bool hasPending = false;
    std::string pending;
    JsonObjectType pendingType = JsonObjectType::String;
};

class Reader {
public:
    Reader(std::string_view text, const JsonParseLimits& limits) : text_(text), limits_(limits) {}

    // Empty error: success. Errors of the tree (duplicate keys) propagate as the policy says.
    PropertyTreePtr Run(std::string& error) {
        auto root = std::make_shared<PropertyTree>();
        if (text_.size() > limits_.maxBytes) {
            error = "The JSON text is " + std::to_string(text_.size()) + " bytes long, more than the " +
                    std::to_string(limits_.maxBytes) + " bytes allowed.";
            return nullptr;
        }
        std::size_t i = 0;
        // Before the outermost bracket only white space may come.
        for (; i < text_.size(); ++i) {
            const char c = text_[i];
            if (IsSpace(c)) continue;
            if (c == '{' || c == '[') break;
            error = StructuralError(text_, i, c);
            return nullptr;
        }
        if (i == text_.size()) return root;
        levels_.reserve(16);
        levels_.push_back(MakeLevel(root, {}, text_[i] == '['));
        ++i;
        while (i < text_.size() && !levels_.empty()) {
            if (!Step(i, error)) return nullptr;
        }
        // Text that ends early closes the open levels as they stand.
        if (inToken_) FinishToken();
        while (!levels_.empty()) {
            Commit(levels_.back());
            CloseLevel(false);
        }
        return root;
    }

private:
    static Level MakeLevel(PropertyTreePtr tree, std::string keyInParent, bool list) {
        Level level;
        level.tree = std::move(tree);
        level.keyInParent = std::move(keyInParent);
        level.isList = list;
        level.state = list ? LevelState::Value : LevelState::KeyWait;
        return level;
    }

    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

    bool Step(std::size_t& i, std::string& error) {
        const char c = text_[i];
        Level& level = levels_.back();
        if (inToken_) {
            if (IsSpace(c) || c == ',' || c == '}' || c == ']') {
                FinishToken();
            } else if (c == '"') {
                error = "JSON error at '" + std::to_string(i) + "' '" + Snippet(text_, i) +
                        "': Read a '\"' character, but currently parsing unenquoted value, this is not allowed!";
                return false;
            } else if (c == ':') {
                error = ColonError(i);
                return false;
            } else if (c == '{' || c == '[') {
                error = StructuralError(text_, i, c);
                return false;
            } else {
                token_ += c;
                ++i;
                return true;
            }
        }
        if (IsSpace(c)) {
            ++i;
            return true;
        }
        switch (c) {
            case '"': {
                std::string value;
                const bool closed = ReadQuoted(i, value, error);
                if (!error.empty()) return false;
                if (!closed) {
                    i = text_.size();
                    return true;
                }
                if (!level.isList && (level.state == LevelState::KeyWait || level.state == LevelState::KeyDone)) {
                    level.key = std::move(value);
                    level.state = LevelState::KeyDone;
                } else {
                    SetPending(level, std::move(value), JsonObjectType::String);
                }
                return true;
            }
            case ':':
                if (level.isList || level.state != LevelState::KeyDone) {
                    error = ColonError(i);
                    return false;
                }
                level.state = LevelState::Value;
                ++i;
                return true;
            case ',':
                if (!level.isList && level.state == LevelState::KeyDone) {
                    error = StructuralError(text_, i, c);
                    return false;
                }
                Commit(level);
                if (level.isList) {
                    ++level.index;
                    level.state = LevelState::Value;
                } else {
                    level.state = LevelState::KeyWait;
                }
                ++i;
                return true;
            case '{':
            case '[': {
                if (level.state != LevelState::Value) {
                    error = StructuralError(text_, i, c);
                    return false;
                }
                if (static_cast<int>(levels_.size()) >= limits_.maxDepth) {
                    error = "JSON error at '" + std::to_string(i) + "' '" + Snippet(text_, i) +
                            "': The document nests deeper than " + std::to_string(limits_.maxDepth) + " levels.";
                    return false;
                }
                std::string keyInParent = level.isList ? std::to_string(level.index) : level.key;
                const bool list = c == '[';
                levels_.push_back(MakeLevel(std::make_shared<PropertyTree>(), std::move(keyInParent), list));
                ++i;
                return true;
            }
            case '}':
            case ']':
                if (!level.isList && level.state == LevelState::KeyDone) {
                    error = StructuralError(text_, i, c);
                    return false;
                }
                Commit(level);
                CloseLevel(c == ']');
                ++i;
                return true;
            default:
                if (level.state != LevelState::Value) {
                    error = StructuralError(text_, i, c);
                    return false;
                }
                inToken_ = true;
                token_.clear();
                token_ += c;
                ++i;
                return true;
        }
    }

    std::string ColonError(std::size_t i) const {
        return "JSON error at '" + std::to_string(i) + "' '" + Snippet(text_, i) +
               "': Read a ':' character, but there is no key before it.";
    }

    static void SetPending(Level& level, std::string value, JsonObjectType type) {
        level.pending = std::move(value);
        level.pendingType = type;
        level.hasPending = true;
        level.state = LevelState::ValueDone;
    }

    void FinishToken() {
        inToken_ = false;
        JsonObjectType type;
        if (token_ == "true" || token_ == "false") {
            type = JsonObjectType::Boolean;
        } else if (token_ == "null") {
            type = JsonObjectType::Null;
        } else if (JsonParser::IsValidJsonNumber(token_)) {
            type = JsonObjectType::Number;
        } else {
            Log::ErrorFormat("The value {0} is not a proper unescaped value in JSON. This will throw exceptions in "
                             "future updates",
                             token_);
            type = JsonObjectType::String;
        }
        SetPending(levels_.back(), std::move(token_), type);
        token_.clear();
    }

    void Commit(Level& level) {
        if (!level.hasPending) return;
        level.hasPending = false;
        std::string key = level.isList ? std::to_string(level.index) : std::move(level.key);
        level.tree->AddProperty(std::move(key), std::make_shared<JsonProperty>(std::move(level.pending),
                                                                              level.pendingType));
        level.pending.clear();
    }

    void CloseLevel(bool sequential) {
        Level closing = std::move(levels_.back());
        levels_.pop_back();
        if (sequential) closing.tree->HasSequentialLayout = true;
        if (levels_.empty()) return;
        Level& parent = levels_.back();
        parent.tree->AddPropertyTree(std::move(closing.keyInParent), std::move(closing.tree));
        parent.state = LevelState::ValueDone;
    }

    // Reads the quoted text that starts at i; false when the text ends inside it.
    bool ReadQuoted(std::size_t& i, std::string& out, std::string& error) {
        ++i;
        while (i < text_.size()) {
            const std::size_t stop = text_.find_first_of("\"\\", i);
            if (stop == std::string_view::npos) {
                i = text_.size();
                return false;
            }
            out.append(text_, i, stop - i);
            i = stop;
            if (text_[i] == '"') {
                ++i;
                return true;
            }
            if (i + 1 >= text_.size()) {
                i = text_.size();
                return false;
            }
            const char e = text_[i + 1];
            i += 2;
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    std::uint32_t unit = 0;
                    if (!ReadHex4(i, unit, error)) return false;
                    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text_.size() && text_[i] == '\\' &&
                        text_[i + 1] == 'u') {
                        std::size_t j = i + 2;
                        std::uint32_t low = 0;
                        std::string ignored;
                        if (ReadHex4(j, low, ignored) && low >= 0xDC00 && low <= 0xDFFF) {
                            engine::AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), out);
                            i = j;
                            break;
                        }
                    }
                    // A lone surrogate half has no UTF-8 form of its own.
                    engine::AppendUtf8(unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit, out);
                    break;
                }
                default:
                    error = "The incoming character '" + std::string(1, e) + "' (" +
                            std::to_string(static_cast<int>(static_cast<unsigned char>(e))) +
                            ") is not a valid escaped character!";
                    return false;
            }
        }
        return false;
    }

    bool ReadHex4(std::size_t& i, std::uint32_t& unit, std::string& error) const {
        const std::string_view digits = text_.substr(i, 4);
        unit = 0;
        bool valid = digits.size() == 4;
        for (char d : digits) {
            unit <<= 4;
            if (d >= '0' && d <= '9') unit |= static_cast<std::uint32_t>(d - '0');
            else if (d >= 'a' && d <= 'f') unit |= static_cast<std::uint32_t>(d - 'a' + 10);
            else if (d >= 'A' && d <= 'F') unit |= static_cast<std::uint32_t>(d - 'A' + 10);
            else valid = false;
        }
        if (!valid) {
            error = "The incoming unicode sequence '0x" + std::string(digits) + "' can not be parsed to an integer!";
            return false;
        }
        i += 4;
        return true;
    }

    std::string_view text_;
    JsonParseLimits limits_;
    std::vector<Level> levels_;
    bool inToken_ = false;
    std::string token_;
};

// ---- The writer --------------------------------------------------------------------------------

void WriteTree(const PropertyTree& tree, std::string& out, int depth) {
    if (depth > PropertyTree::kMaxDepth) {
        Log::Error("The property tree nests deeper than the writer allows (does it contain itself?).");
        out += "null";
        return;
    }
    const bool list = tree.HasSequentialLayout;
    out += list ? '[' : '{';
    bool first = true;
    for (const auto& [key, property] : tree.Properties()) {
        if (!list && !JsonTextWriter::CheckKey(key)) continue;
        if (!first) out += ',';
        first = false;
        if (!list) {
            out += '"';
            JsonTextWriter::AppendEscaped(key, out);
            out += "\":";
        }
        const auto* json = dynamic_cast<const JsonProperty*>(property.get());
        if (json && !json->EnquoteValue()) {
            out += json->Value();
        } else {
            out += '"';
            if (property) JsonTextWriter::AppendEscaped(property->Value(), out);
            out += '"';
        }
    }
    for (const auto& [key, child] : tree.PropertyTrees()) {
        if (!list && !JsonTextWriter::CheckKey(key)) continue;
        if (!first) out += ',';
        first = false;
        if (!list) {
            out += '"';
            JsonTextWriter::AppendEscaped(key, out);
            out += "\":";
        }
        if (child) {
            WriteTree(*child, out, depth + 1);
        } else {
            out += "null";
        }
    }
    out += list ? ']' : '}';
}

}  // namespace

// ---- JsonParser --------------------------------------------------------------------------------

PropertyTreePtr JsonParser::Parse(std::string_view text, const JsonParseLimits& limits) {
    std::string error;
    Reader reader(text, limits);
    PropertyTreePtr tree = reader.Run(error);
    if (!error.empty()) throw InvalidJsonFormatException(error);
    return tree;
}

engine::Result<PropertyTreePtr> JsonParser::TryParse(std::string_view text, const JsonParseLimits& limits) {
    try {
        return Parse(text, limits);
    } catch (const std::exception& e) {
        return engine::Result<PropertyTreePtr>::Fail(e.what());
    }
}

bool JsonParser::IsValidJsonNumber(std::string_view s) {
    std::size_t i = 0;
    auto digit = [&](std::size_t at) { return at < s.size() && s[at] >= '0' && s[at] <= '9'; };
    if (i < s.size() && s[i] == '-') ++i;
    if (!digit(i)) return false;
    if (s[i] == '0') {
        ++i;
    } else {
        while (digit(i)) ++i;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        if (!digit(i)) return false;
        while (digit(i)) ++i;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (!digit(i)) return false;
        while (digit(i)) ++i;
    }
    return i == s.size();
}

// ---- JsonTextWriter ----------------------------------------------------------------------------

std::string JsonTextWriter::Write(const PropertyTree& tree) {
    std::string out;
    Write(tree, out);
    return out;
}

void JsonTextWriter::Write(const PropertyTree& tree, std::string& out) { WriteTree(tree, out, 0); }

bool JsonTextWriter::CheckKey(std::string_view key) {
    for (std::size_t i = 0; i < key.size();) {
        std::uint32_t cp = 0;
        const std::size_t length = engine::DecodeUtf8(key, i, cp);
        if (length == 0) {
            std::string shown;
            AppendEscaped(key, shown);
            Exceptions::Throw(ArgumentException("The key \"" + shown +
                                                "\" is not valid UTF-8 text; the member is not written."));
            return false;
        }
        i += length;
    }
    return true;
}

void JsonTextWriter::AppendEscaped(std::string_view text, std::string& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::size_t i = 0;
    while (i < text.size()) {
        // Plain printable ASCII goes through in runs.
        std::size_t run = i;
        while (run < text.size()) {
            const auto b = static_cast<unsigned char>(text[run]);
            if (b < 0x20 || b >= 0x7F || b == '"' || b == '\\') break;
            ++run;
        }
        out.append(text, i, run - i);
        i = run;
        if (i >= text.size()) break;
        std::uint32_t cp = 0;
        std::size_t length = engine::DecodeUtf8(text, i, cp);
        if (length == 0) {
            // Bytes that are not UTF-8 are written as the replacement character.
            cp = 0xFFFD;
            length = 1;
        }
        switch (cp) {
            case '\b': out += "\\b"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default:
                if (EscapedAsUnicode(cp)) {
                    out += "\\u";
                    out += kHex[(cp >> 12) & 0xF];
                    out += kHex[(cp >> 8) & 0xF];
                    out += kHex[(cp >> 4) & 0xF];
                    out += kHex[cp & 0xF];
                } else {
                    out.append(text, i, length);
                }
        }
        i += length;
    }
}

std::string JsonTextWriter::PrettyPrintJson(std::string_view compact) {
    std::string out;
    out.reserve(compact.size() * 2);
    int indent = 0;
    bool quoted = false;
    std::size_t backslashes = 0;
    auto newline = [&] {
        out += '\n';
        out.append(static_cast<std::size_t>(indent), '\t');
    };
    for (char c : compact) {
        if (quoted) {
            out += c;
            if (c == '"' && backslashes % 2 == 0) quoted = false;
            backslashes = c == '\\' ? backslashes + 1 : 0;
            continue;
        }
        switch (c) {
            case '"':
                quoted = true;
                backslashes = 0;
                out += c;
                break;
            case '{':
            case '[':
                out += c;
                ++indent;
                newline();
                break;
            case '}':
            case ']':
                if (indent > 0) --indent;
                newline();
                out += c;
                break;
            case ',':
                out += c;
                newline();
                break;
            case ':': out += ": "; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace Mirelo
