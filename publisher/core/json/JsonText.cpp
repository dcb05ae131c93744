/*
 * Turns JSON text into a property tree and such a tree back into text. Reading is one forward pass
 * over a stack of levels, one per open bracket: Step takes a token, a finished value waits in its
 * level as pending, Commit stores it in that level's tree, and CloseLevel hangs the completed tree
 * in its parent. Faults in the text travel up as an error string that Parse throws as an exception
 * and TryParse turns into a failed result. Nodes are allocated from an arena that the reader fills
 * and that lives on as long as they do. Writing is a recursive walk in which keys and values share
 * one escaping routine, while pretty printing works on finished text without parsing it.
 */
#include "publisher/core/json/JsonText.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/text/Utf8.h"
#include "publisher/core/json/NodeArena.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/utilities/Errors.h"
#include "publisher/core/utilities/Exceptions.h"

namespace Mirelo {

namespace {

// ---- Text helpers ------------------------------------------------------------------------------

bool EscapedAsUnicode(std::uint32_t cp) {
    // Each code point listed here is below 0x10000. AppendEscaped relies on that, as it writes
    // exactly four hex digits; a larger one added here would lose its upper bits.
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD || (cp >= 0x600 && cp <= 0x604) || cp == 0x70F ||
           cp == 0x17B4 || cp == 0x17B5 || (cp >= 0x200C && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202F) ||
           (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF || (cp >= 0xFFF0 && cp <= 0xFFFF);
}

std::string Snippet(std::string_view text, std::size_t position) {
    // Cuts at most 30 bytes for an error message, starting 10 bytes before the position: position
    // 25 shows bytes 15 to 44, position 4 shows bytes 0 to 29. The start never exceeds the
    // position, so substr does not throw for a position within the text.
    const std::size_t start = position > 10 ? position - 10 : 0;
    return std::string(text.substr(start, 30));
}

// The position shown is a byte offset from the start of the document, counted from 0, not a line
// or a character count.
std::string StructuralError(std::string_view text, std::size_t position, char c) {
    return "JSON error at '" + std::to_string(position) + "' '" + Snippet(text, position) + "': Read a '" +
           std::string(1, c) +
           "' character, but because currently not parsing neither key, nor value, this is not allowed.";
}

// ---- The reader --------------------------------------------------------------------------------

enum class LevelState { KeyWait, KeyDone, Value, ValueDone };

// Read text (a key, a pending value): a view of the document where it needs no unescaping,
// else the unescaped copy.
struct TextPiece {
    // Points into the document while isOwned is false, so it must not be used after the caller's
    // text is gone.
    std::string_view view;
    std::string owned;
    bool isOwned = false;

    std::string_view Text() const { return isOwned ? std::string_view(owned) : view; }
    // Moves the unescaped copy out, so an owned piece may be taken only once per reading; a view
    // is copied and stays usable.
    std::string Take() { return isOwned ? std::move(owned) : std::string(view); }
};

// The reading state of one open bracket. Levels are reused, so PushLevel has to reset whatever a
// new level could read before writing it.
struct Level {
    PropertyTreePtr tree;
    // The entry counts of the last level closed at this depth.
    std::size_t propertiesHint = 0;
    // Both counts outlive the level that set them: CloseLevel writes them and the next PushLevel
    // at this depth passes them to ReserveEntries. They affect the reserved room only, not the
    // result.
    std::size_t treesHint = 0;
    // The key under which CloseLevel adds this level's tree to the parent; empty for the outermost
    // level, which has none.
    std::string keyInParent;
    bool isList = false;
    // An object goes KeyWait, KeyDone at the closing quote of the key, Value at the colon,
    // ValueDone once a value or nested tree is complete, and back to KeyWait at the comma. A list
    // has no keys and alternates between Value and ValueDone.
    LevelState state = LevelState::KeyWait;
    TextPiece key;
    std::size_t index = 0;
    // True between reading a plain value and the Commit that stores it. Nested trees do not set
    // it, because CloseLevel adds them to the parent directly.
    bool hasPending = false;
    TextPiece pending;
    JsonObjectType pendingType = JsonObjectType::String;
};

class Reader {
public:
    // Keeps a view of the text, not a copy, so the text must stay alive for as long as the reader
    // does.
    Reader(std::string_view text, const JsonParseLimits& limits) : text_(text), limits_(limits) {}
    // Whatever the reader still holds (a document refused half way) goes with its members;
    // the arena ends with the last node, here or wherever the tree is released.
    ~Reader() { arena_->FinishFilling(); }
    // A copy would hold the same arena pointer, and both destructors would then call FinishFilling
    // on it.
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Empty error: success. Errors of the tree (duplicate keys) propagate as the policy says.
    PropertyTreePtr Run(std::string& error) {
        // Run keeps its own reference to the root, since the outermost level gives up its
        // reference when it closes and has no parent to hand the tree to.
        PropertyTreePtr root = MakeTree();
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
        // Empty text, or nothing but white space, is not an error: the result is an empty tree.
        if (i == text_.size()) return root;
        // Room for the usual nesting up front; deeper documents make the vector grow, which moves
        // the levels.
        levels_.reserve(16);
        PushLevel(root, {}, text_[i] == '[');
        ++i;
        // Step moves i forward itself and needs i to be inside the text on entry. The loop also
        // ends when the outermost bracket closes and depth_ falls to 0.
        while (i < text_.size() && depth_ > 0) {
            if (!Step(i, error)) return nullptr;
        }
        // Text that ends early closes the open levels as they stand.
        if (inToken_) FinishToken();
        // Goes from the innermost level outwards, storing each waiting value before its tree is
        // passed up. For {"a":{"b":1 the 1 goes under b, then the inner tree under a. A key still
        // without a value leaves no entry, since nothing is pending for it.
        while (depth_ > 0) {
            Commit(Top());
            CloseLevel(false);
        }
        return root;
    }

private:
    // Upper bound for the reserve hints: after a level with 1000 properties, the next one at that
    // depth reserves room for 64 and grows from there if needed.
    static constexpr std::size_t kMaxEntriesHint = 64;

    Level& Top() { return levels_[depth_ - 1]; }

    // Levels are kept when they close and used again for the next one at their depth, so the
    // text buffers they own keep their capacity through the document.
    void PushLevel(PropertyTreePtr tree, std::string keyInParent, bool list) {
        // The vector is never shrunk, so depth_ and not its size tells how many levels are open.
        // Growing it may move the levels, which makes any Level reference held by the caller
        // invalid.
        if (depth_ == levels_.size()) levels_.emplace_back();
        Level& level = levels_[depth_++];
        level.tree = std::move(tree);
        level.tree->ReserveEntries(level.propertiesHint, level.treesHint);
        level.keyInParent = std::move(keyInParent);
        level.isList = list;
        level.state = list ? LevelState::Value : LevelState::KeyWait;
        // key and the pending text keep their old content. That does no harm, because the state
        // and hasPending make sure they are written again before they are read.
        level.index = 0;
        level.hasPending = false;
        level.pendingType = JsonObjectType::String;
    }

    // The cast matters where char is signed: a byte from 0x80 up would otherwise become a negative
    // index.
    static bool IsSpace(char c) { return kSpace[static_cast<unsigned char>(c)]; }

    // The bytes that end an unquoted value: white space, separators, and the characters that
    // make it an error.
    static constexpr auto kTokenStop = [] {
        std::array<bool, 256> table{};
        for (unsigned char c : std::string_view(" \t\n\r\f\v,}]\":{[")) table[c] = true;
        return table;
    }();
    static constexpr auto kQuoteOrEscape = [] {
        std::array<bool, 256> table{};
        table[static_cast<unsigned char>('"')] = true;
        table[static_cast<unsigned char>('\\')] = true;
        return table;
    }();
    static constexpr auto kSpace = [] {
        std::array<bool, 256> table{};
        for (unsigned char c : std::string_view(" \t\n\r\f\v")) table[c] = true;
        return table;
    }();

    // Handles one token of the innermost level and leaves i behind it. Returns false only with
    // error set; reaching the end of the text is a normal return, and Run then closes what is
    // open.
    bool Step(std::size_t& i, std::string& error) {
        // White space between tokens goes in one run.
        while (IsSpace(text_[i])) {
            if (++i == text_.size()) return true;
        }
        const char c = text_[i];
        Level& level = Top();
        switch (c) {
            case '"': {
                const bool isKey =
                    !level.isList && (level.state == LevelState::KeyWait || level.state == LevelState::KeyDone);
                // Quoted text after a finished value is refused like any other token there: it
                // would replace that value and keep its kind.
                if (!isKey && level.state != LevelState::Value) {
                    error = StructuralError(text_, i, c);
                    return false;
                }
                // A key and a value need separate pieces: the value is stored only at the next
                // comma or closing bracket, and the key must still be there at that point.
                TextPiece& into = isKey ? level.key : level.pending;
                const bool closed = ReadQuoted(i, into, error);
                // ReadQuoted returns false both for a bad escape and for text that ends early, so
                // the error has to be looked at first. In the second case the partial text is
                // dropped, as neither the state nor hasPending has changed.
                if (!error.empty()) return false;
                if (!closed) {
                    i = text_.size();
                    return true;
                }
                if (isKey) {
                    level.state = LevelState::KeyDone;
                } else {
                    SetPending(level, JsonObjectType::String);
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
                // Has to come before the index or the state moves on, since Commit files the value
                // under the current index or key. After a nested tree nothing is pending and it
                // does nothing.
                Commit(level);
                if (level.isList) {
                    // Nested trees use up an index like plain values do: [1,{},3] stores the
                    // properties "0" and "2" and the child tree "1".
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
                // depth_ counts the levels already open. With maxDepth 2, [[ is accepted and a
                // third bracket is refused. The outermost bracket does not pass through here.
                if (static_cast<int>(depth_) >= limits_.maxDepth) {
                    error = "JSON error at '" + std::to_string(i) + "' '" + Snippet(text_, i) +
                            "': The document nests deeper than " + std::to_string(limits_.maxDepth) + " levels.";
                    return false;
                }
                // The key has to be taken before PushLevel, which may move the levels and leave
                // the reference dangling.
                std::string keyInParent = level.isList ? IndexKey(level.index) : level.key.Take();
                const bool list = c == '[';
                PushLevel(MakeTree(), std::move(keyInParent), list);
                ++i;
                return true;
            }
            case '}':
            case ']':
                // A key that has no colon after it, as in {"a"}, is refused instead of being
                // dropped.
                if (!level.isList && level.state == LevelState::KeyDone) {
                    error = StructuralError(text_, i, c);
                    return false;
                }
                // The last value has no comma after it, so it is stored here, while the level
                // still holds its tree; CloseLevel moves that tree away.
                Commit(level);
                CloseLevel(c == ']');
                ++i;
                return true;
            default: {
                if (level.state != LevelState::Value) {
                    error = StructuralError(text_, i, c);
                    return false;
                }
                // An unquoted value (number, true, false, null, or text kept as it stands)
                // runs up to white space or the next separator, and is taken in one piece.
                const std::size_t start = i;
                // Advances before testing, so the token has at least one byte; its first byte
                // cannot be a stop byte, as those were handled before this case.
                while (++i < text_.size() && !kTokenStop[static_cast<unsigned char>(text_[i])]) {
                }
                token_ = text_.substr(start, i - start);
                if (i == text_.size()) {
                    inToken_ = true;  // finished once the text is seen to end here
                    return true;
                }
                // The stop byte is not consumed. White space, a comma or a closing bracket is left
                // for the next Step; the other stop bytes may not touch an unquoted value and are
                // refused below.
                const char stop = text_[i];
                if (stop == '"') {
                    error = "JSON error at '" + std::to_string(i) + "' '" + Snippet(text_, i) +
                            "': Read a '\"' character, but currently parsing unenquoted value, this is not allowed!";
                    return false;
                }
                if (stop == ':') {
                    error = ColonError(i);
                    return false;
                }
                if (stop == '{' || stop == '[') {
                    error = StructuralError(text_, i, stop);
                    return false;
                }
                FinishToken();
                return true;
            }
        }
    }

    std::string ColonError(std::size_t i) const {
        return "JSON error at '" + std::to_string(i) + "' '" + Snippet(text_, i) +
               "': Read a ':' character, but there is no key before it.";
    }

    static void SetPending(Level& level, JsonObjectType type) {
        level.pendingType = type;
        level.hasPending = true;
        level.state = LevelState::ValueDone;
    }

    // Decides the kind of an unquoted value. The match is exact and case-sensitive: true is a
    // Boolean and -1.5 a Number, while True or 01 is logged and kept as a String with its text
    // unchanged.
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
        Level& level = Top();
        level.pending.view = token_;
        // The piece is reused, so an earlier escaped string in this level may have left the flag
        // set, and Text and Commit would then use the old buffer.
        level.pending.isOwned = false;
        SetPending(level, type);
    }

    // A list element's key: its index, written without a temporary.
    static std::string IndexKey(std::size_t index) {
        // 24 bytes hold any 64-bit index, which has at most 20 digits, so to_chars cannot run out
        // of room.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
        return std::string(digits, end);
    }

    // allocate_shared puts the node and its reference count into one block taken from the arena.
    PropertyTreePtr MakeTree() { return std::allocate_shared<PropertyTree>(treeAllocator_, arena_); }

    void Commit(Level& level) {
        if (!level.hasPending) return;
        // Cleared first, so that a second Commit for the same value, such as one at the end of the
        // text, does nothing.
        level.hasPending = false;
        PropertyPtr property =
            level.pending.isOwned
                ? std::allocate_shared<JsonProperty>(propertyAllocator_, std::move(level.pending.owned), level.pendingType)
                : std::allocate_shared<JsonProperty>(propertyAllocator_, level.pending.view, level.pendingType);
        if (level.isList) {
            // A list's keys are its indexes: new by construction.
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, level.index).ptr;
            // Skips the duplicate lookup that object keys go through below. There both collections
            // are searched, because a key may already name a nested tree, as in {"a":{},"a":1}.
            level.tree->AppendNew(std::string_view(digits, static_cast<std::size_t>(end - digits)), std::move(property));
        } else if (const std::string_view key = level.key.Text();
                   !level.tree->Properties().Find(key) && !level.tree->PropertyTrees().Find(key)) {
            level.tree->AppendNew(key, std::move(property));
        } else {
            // A key met twice: the tree refuses it as its error policy says.
            level.tree->AddProperty(level.key.Take(), std::move(property));
        }
    }

    // Ends the innermost level and adds its tree to the parent. The argument is true only when a
    // ']' in the text closed the level, and it marks the tree as a list for the writer.
    void CloseLevel(bool sequential) {
        Level& closing = Top();
        // The reference stays valid after this, because the level remains in the vector and only
        // the count drops.
        --depth_;
        if (sequential) closing.tree->HasSequentialLayout = true;
        // The next level at this depth is likely shaped like this one (the elements of a list
        // usually are): it starts with room for as many entries.
        closing.propertiesHint = std::min<std::size_t>(closing.tree->Properties().size(), kMaxEntriesHint);
        // Both hints must be read before the tree is moved out on the next line.
        closing.treesHint = std::min<std::size_t>(closing.tree->PropertyTrees().size(), kMaxEntriesHint);
        PropertyTreePtr tree = std::move(closing.tree);
        if (depth_ == 0) return;
        Level& parent = Top();
        if (parent.isList) {
            parent.tree->AppendNew(std::move(closing.keyInParent), std::move(tree));
        } else {
            parent.tree->AddPropertyTree(std::move(closing.keyInParent), std::move(tree));
        }
        // The nested tree was the parent's value, so the parent now accepts only a comma or a
        // closing bracket.
        parent.state = LevelState::ValueDone;
    }

    // Reads the quoted text that starts at i; false when the text ends inside it. Text without
    // escapes stays a view of the document; otherwise the plain runs between escapes are
    // copied a span at a time.
    bool ReadQuoted(std::size_t& i, TextPiece& piece, std::string& error) {
        // Steps over the opening quote. On success i ends just behind the closing quote.
        ++i;
        {
            // Most texts are short (keys, small values): one pass for the quote or an escape,
            // without a library call per text.
            const char* from = text_.data() + i;
            const char* end = text_.data() + text_.size();
            const char* p = from;
            while (p < end && !kQuoteOrEscape[static_cast<unsigned char>(*p)]) ++p;
            if (p < end && *p == '"') {
                piece.view = std::string_view(from, static_cast<std::size_t>(p - from));
                piece.isOwned = false;
                i += static_cast<std::size_t>(p - from) + 1;
                return true;
            }
            // An escape or the end of the text came before a quote. i has not moved, so the loop
            // below starts again at the first byte and copies the plain part too.
            piece.owned.clear();
            piece.owned.reserve(static_cast<std::size_t>(p - from) + 16);
            piece.isOwned = true;
        }
        std::string& out = piece.owned;
        while (i < text_.size()) {
            const char* from = text_.data() + i;
            const std::size_t left = text_.size() - i;
            const void* quote = std::memchr(from, '"', left);
            const std::size_t quoteAt = quote ? static_cast<std::size_t>(static_cast<const char*>(quote) - from) : left;
            // Searched only up to the quote, since a backslash behind it belongs to later text. In
            // a\"b" the quote is at 2 and the backslash at 1, so the escape is handled first and
            // that quote does not end the text.
            const void* backslash = std::memchr(from, '\\', quoteAt);
            const std::size_t stopAt =
                backslash ? static_cast<std::size_t>(static_cast<const char*>(backslash) - from) : quoteAt;
            // Neither a quote nor a backslash is left, so the text ends inside the string; false
            // with no error set tells Step so.
            if (stopAt == left) {
                i = text_.size();
                return false;
            }
            out.append(from, stopAt);
            i += stopAt;
            if (text_[i] == '"') {
                ++i;
                return true;
            }
            // A backslash as the last byte has no character to escape and counts as text that ends
            // early.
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
                        // The second half is read through a copy of i, which is taken over only if
                        // the two form a pair. Otherwise the first half becomes U+FFFD and the
                        // next round reads the second escape on its own, reporting any error in
                        // it.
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

    // Expects i at the first digit, behind the u, and moves it by four only on success. The digits
    // enter from the right, four bits each: 00e9 gives 0xE9. After a failure unit holds no usable
    // value.
    bool ReadHex4(std::size_t& i, std::uint32_t& unit, std::string& error) const {
        const std::string_view digits = text_.substr(i, 4);
        unit = 0;
        // Near the end of the text substr returns fewer than four digits, which counts as
        // malformed.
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
    // Must stay declared before the two allocators, whose initializers use it; members are
    // initialized in declaration order.
    NodeArena* arena_ = NodeArena::Create();
    ArenaAllocator<PropertyTree> treeAllocator_{arena_};
    ArenaAllocator<JsonProperty> propertyAllocator_{arena_};
    std::vector<Level> levels_;
    std::size_t depth_ = 0;
    bool inToken_ = false;
    std::string_view token_;
};

// ---- The writer --------------------------------------------------------------------------------

void WriteTree(const PropertyTree& tree, std::string& out, int depth) {
    if (depth > PropertyTree::kMaxDepth) {
        Log::Error("The property tree nests deeper than the writer allows (does it contain itself?).");
        // Takes the place of the whole subtree, so the output stays well formed and a tree that
        // contains itself stops here instead of recursing without end.
        out += "null";
        return;
    }
    const bool list = tree.HasSequentialLayout;
    out += list ? '[' : '{';
    bool first = true;
    for (const auto& [key, property] : tree.Properties()) {
        // Checked before the comma is written, so a skipped member leaves no stray separator. A
        // list's keys are not written and need no check.
        if (!list && !JsonTextWriter::CheckKey(key)) continue;
        if (!first) out += ',';
        first = false;
        if (!list) {
            out += '"';
            JsonTextWriter::AppendEscaped(key, out);
            out += "\":";
        }
        const auto* json = dynamic_cast<const JsonProperty*>(property.get());
        // Values that need no quotes go out exactly as stored, without escaping. Any other
        // property type is written as a quoted string, and a null pointer as "".
        if (json && !json->EnquoteValue()) {
            out += json->Value();
        } else {
            out += '"';
            if (property) JsonTextWriter::AppendEscaped(property->Value(), out);
            out += '"';
        }
    }
    // Child trees follow the plain properties, and first carries over from the loop above so that
    // the two groups are separated by a comma.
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
    // The error string decides, not the pointer; throwing here also destroys the reader and the
    // partial tree it holds.
    if (!error.empty()) throw InvalidJsonFormatException(error);
    return tree;
}

engine::Result<PropertyTreePtr> JsonParser::TryParse(std::string_view text, const JsonParseLimits& limits) {
    // Catches whatever derives from std::exception, so a duplicate key that the tree refuses by
    // throwing becomes a failed result as well.
    try {
        return Parse(text, limits);
    } catch (const std::exception& e) {
        return engine::Result<PropertyTreePtr>::Fail(e.what());
    }
}

// Matches the whole text against the JSON number grammar without converting it, so size and
// precision have no limit here. -0.5e+3 passes; empty text, +1, .5, 1. and 1e do not.
bool JsonParser::IsValidJsonNumber(std::string_view s) {
    std::size_t i = 0;
    auto digit = [&](std::size_t at) { return at < s.size() && s[at] >= '0' && s[at] <= '9'; };
    if (i < s.size() && s[i] == '-') ++i;
    if (!digit(i)) return false;
    // A leading zero must stand alone: in 012 the scan stops at index 1, which is not the end, so
    // the result is false.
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
    // Reserved at the size of the last text written on this thread.
    thread_local std::size_t lastSize = 0;
    std::string out;
    // Adds an eighth as slack: after a text of 8000 bytes, 9000 are reserved. The first call on a
    // thread reserves nothing.
    out.reserve(lastSize + lastSize / 8);
    Write(tree, out);
    lastSize = out.size();
    return out;
}

// Appends to out and keeps what is already in it.
void JsonTextWriter::Write(const PropertyTree& tree, std::string& out) { WriteTree(tree, out, 0); }

bool JsonTextWriter::CheckKey(std::string_view key) {
    for (std::size_t i = 0; i < key.size();) {
        std::uint32_t cp = 0;
        const std::size_t length = engine::DecodeUtf8(key, i, cp);
        if (length == 0) {
            // The key is escaped for the message, because its raw bytes are not valid text.
            std::string shown;
            AppendEscaped(key, shown);
            Exceptions::Throw(ArgumentException("The key \"" + shown +
                                                "\" is not valid UTF-8 text; the member is not written."));
            // Reached when Throw returns instead of throwing; the writer then leaves the member
            // out.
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
            // Bytes from 0x80 up end the run too, so that multi-byte characters are decoded and
            // checked below.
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
                    // Four bits per digit, highest first: 0x2028 gives 2, 0, 2, 8.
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

// Expects text without white space between tokens, because such white space would be copied in
// addition to the line breaks added here. An empty {} becomes an opening line, a line with only
// tabs, and a closing line.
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
            // A quote ends the string only after an even number of backslashes: \" has one and
            // continues, \\" has two and ends. The test must come before the count is updated,
            // since the quote itself resets it to 0.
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
                // Kept from going below 0, because newline casts it to size_t and a negative value
                // would ask for an enormous run of tabs.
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
