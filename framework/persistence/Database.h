#pragma once
// Database: the game's save store. Every value is a text in the engine's preference store
// under the preference key store + "." + key, converted to and from the caller's kind.
//
// Sections:
//   1. Errors raised by reads
//   2. Kinds of value (what Read and Write accept) and their text forms
//   3. Database (static operations and the instance's overridable steps)
//
// Kinds, checked in this order:
//   engine::JsonNode           compact JSON text; read: any JSON root
//   JsonObject / JsonArray     as a node; read: the root must be an object / an array
//   a record (a copyable class with a field list, texts excluded)
//                              the engine's record-to-JSON text (RecordJson)
//   bool                       "True" / "False"; read: true or false in any letter case
//   std::int32_t               decimal digits; read: a whole decimal number only
//   float, double              the general form with 7 / 15 significant digits (100, 0.5,
//                              1E+10, 1E-05); read: any decimal or exponent form
//   std::string                the text itself
//
// Numbers are written and read in the invariant culture, whatever the device's language:
// a save written under one language must read back under any other, and the only promise the
// store has to keep is that writing and reading agree.
//
// Reading: a missing slot takes the caller's default text; an absent or empty text (stored
// or default) reads as the kind's zero value: false, 0, 0.0, "" (no text), a null node (no
// node) or a default record (no record). A text that does not convert raises a
// DatabaseReadError to the caller (see section 1); TryRead gives the same as a value.
//
// Main thread only; nothing is written to disk here: the preference store writes its changes
// at the end of the frame.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/core/Result.h"
#include "engine/serialization/Json.h"
#include "engine/serialization/RecordJson.h"
#include "engine/text/Culture.h"
#include "engine/text/NumberText.h"
#include "engine/types/Fields.h"
#include "framework/runtime/SafeInstancedManagerComponent.h"

namespace Tavik::Core {

// ---- 1. Errors raised by reads ----------------------------------------------------------

// Base of every error a read raises; catch this one to guard a read of saved data.
class DatabaseReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text does not convert to the kind asked for ("1.5" or "True" read as an integer, JSON
// that does not parse, a record text that is not a JSON object).
class DatabaseFormatError : public DatabaseReadError {
public:
    using DatabaseReadError::DatabaseReadError;
};

// The JSON parsed, but its root is not the kind asked for (an array read as an object).
class DatabaseCastError : public DatabaseReadError {
public:
    using DatabaseReadError::DatabaseReadError;
};

// ---- 2. Kinds of value ------------------------------------------------------------------

// A JSON tree whose root must be an object (or an array) when read. A null node stands for
// "no node" on both ways: a read of an empty text gives one, and writing one is refused.
struct JsonObject {
    engine::JsonNode node;
};
struct JsonArray {
    engine::JsonNode node;
};

namespace detail {

template <class T>
concept DatabaseRecord = std::is_class_v<T> && !std::is_same_v<T, std::string> && !std::is_same_v<T, engine::JsonNode> &&
                         !std::is_same_v<T, JsonObject> && !std::is_same_v<T, JsonArray> && engine::HasFields<T> &&
                         std::is_default_constructible_v<T> && std::is_copy_constructible_v<T>;

}  // namespace detail

template <class T>
concept DatabaseKind = std::is_same_v<T, engine::JsonNode> || std::is_same_v<T, JsonObject> ||
                       std::is_same_v<T, JsonArray> || detail::DatabaseRecord<T> || std::is_same_v<T, bool> ||
                       std::is_same_v<T, std::int32_t> || std::is_same_v<T, float> || std::is_same_v<T, double> ||
                       std::is_same_v<T, std::string>;

// A value of some kind as the instance's overridable steps see it: they move texts, the value
// converts itself. `origin` names the preference key in error messages.
class DatabaseValue {
public:
    virtual ~DatabaseValue() = default;
    // The text to store. Throws std::invalid_argument for a value that cannot be stored
    // (a null JSON node).
    virtual std::string ToText() const = 0;
    // Sets the value from a text; an empty text gives the kind's zero value. Throws a
    // DatabaseReadError when the text does not convert.
    virtual void FromText(std::string_view text, std::string_view origin) = 0;
};

namespace detail {

[[noreturn]] void ThrowFormat(std::string_view origin, std::string_view kind, std::string_view text,
                              std::string_view why);
std::string JsonToText(const engine::JsonNode& node, std::string_view kindName);
engine::JsonNode JsonFromText(std::string_view text, std::string_view origin);
void CheckRoot(const engine::JsonNode& node, bool wantObject, std::string_view origin);

template <DatabaseKind T>
class TypedValue final : public DatabaseValue {
public:
    TypedValue() = default;
    explicit TypedValue(const T& v) : value(v) {}

    T value{};

    std::string ToText() const override {
        const engine::Culture& invariant = engine::Culture::Invariant();
        if constexpr (std::is_same_v<T, engine::JsonNode>) {
            return JsonToText(value, "JSON node");
        } else if constexpr (std::is_same_v<T, JsonObject>) {
            return JsonToText(value.node, "JSON object");
        } else if constexpr (std::is_same_v<T, JsonArray>) {
            return JsonToText(value.node, "JSON array");
        } else if constexpr (DatabaseRecord<T>) {
            return engine::RecordJson::ToText(value);
        } else if constexpr (std::is_same_v<T, bool>) {
            return engine::BoolText(value);
        } else if constexpr (std::is_same_v<T, std::string>) {
            return value;
        } else {
            return engine::ToString(value, invariant);
        }
    }

    void FromText(std::string_view text, std::string_view origin) override {
        if (text.empty()) {
            value = T{};
            return;
        }
        const engine::Culture& invariant = engine::Culture::Invariant();
        if constexpr (std::is_same_v<T, engine::JsonNode>) {
            value = JsonFromText(text, origin);
        } else if constexpr (std::is_same_v<T, JsonObject> || std::is_same_v<T, JsonArray>) {
            engine::JsonNode node = JsonFromText(text, origin);
            CheckRoot(node, std::is_same_v<T, JsonObject>, origin);
            value.node = std::move(node);
        } else if constexpr (DatabaseRecord<T>) {
            T record{};
            engine::RecordJsonReadOptions options;
            options.origin = origin;
            engine::Result<void> read = engine::RecordJson::FromText(text, record, options);
            if (!read.ok()) ThrowFormat(origin, "record", text, read.error());
            value = std::move(record);
        } else if constexpr (std::is_same_v<T, bool>) {
            Take(engine::ParseBool(text), text, origin, "Boolean");
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
            Take(engine::ParseInt(text, invariant), text, origin, "32-bit integer");
        } else if constexpr (std::is_same_v<T, float>) {
            Take(engine::ParseFloat(text, invariant), text, origin, "32-bit float");
        } else if constexpr (std::is_same_v<T, double>) {
            Take(engine::ParseDouble(text, invariant), text, origin, "64-bit float");
        } else {
            value = std::string(text);
        }
    }

private:
    template <class R>
    void Take(const engine::Result<R>& parsed, std::string_view text, std::string_view origin, std::string_view kind) {
        if (!parsed.ok()) ThrowFormat(origin, kind, text, parsed.error());
        value = static_cast<T>(parsed.value());
    }
};

}  // namespace detail

// ---- 3. Database ------------------------------------------------------------------------

class Database : public SafeInstancedManagerComponent<Database> {
public:
    // The value under (store, key); a missing slot reads `defaultValue` as if it were stored.
    // Throws a DatabaseReadError when the text does not convert to T.
    template <DatabaseKind T>
    static T Read(std::string_view store, std::string_view key, std::string_view defaultValue = "") {
        detail::TypedValue<T> value;
        instance()->_Read(store, key, value, defaultValue);
        return std::move(value.value);
    }

    // Stores the value's text under (store, key), replacing any earlier text. Throws
    // std::invalid_argument for a null JSON node; nothing is stored then.
    template <DatabaseKind T>
    static void Write(std::string_view store, std::string_view key, const T& value) {
        instance()->_Write(store, key, detail::TypedValue<T>(value));
    }

    // Read, then the callback with (true, value) before returning. A read error leaves
    // before the callback is called.
    template <DatabaseKind T>
    static void ReadAsync(std::string_view store, std::string_view key, std::function<void(bool, T)> callback,
                          std::string_view defaultValue = "") {
        detail::TypedValue<T> value;
        std::function<void(bool)> done;
        if (callback) done = [&](bool success) { callback(success, value.value); };
        instance()->_ReadAsync(store, key, value, done, defaultValue);
    }

    // Write, then the callback (when given) with (true, "success") before returning.
    template <DatabaseKind T>
    static void WriteAsync(std::string_view store, std::string_view key, const T& value,
                           std::function<void(bool, std::string)> callback = {}) {
        instance()->_WriteAsync(store, key, detail::TypedValue<T>(value), callback);
    }

    // Read as a value: the error's message instead of an exception, for code that reads
    // saved data which may be damaged.
    template <DatabaseKind T>
    static engine::Result<T> TryRead(std::string_view store, std::string_view key, std::string_view defaultValue = "") {
        try {
            return Read<T>(store, key, defaultValue);
        } catch (const DatabaseReadError& e) {
            return engine::Result<T>::Fail(e.what());
        }
    }

    // store + "." + key. Nothing is escaped, so ("a.b", "c") and ("a", "b.c") share a slot.
    static std::string PreferenceKey(std::string_view store, std::string_view key);

    // Moves the text under (store, key) to the preference key PreferenceKey(store, key) +
    // ".corrupt" (replacing an earlier one there) and returns that key; the slot itself is
    // emptied, so damaged data is kept for inspection and reported once, not at every start.
    static std::string SetAside(std::string_view store, std::string_view key);

protected:
    // The instance's steps, in this order of slots; the four static operations go through
    // them, so a subclass that replaces _Read and _Write changes all four.
    virtual void _ReadAsync(std::string_view store, std::string_view key, DatabaseValue& value,
                            const std::function<void(bool)>& callback, std::string_view defaultValue);
    virtual void _Read(std::string_view store, std::string_view key, DatabaseValue& value, std::string_view defaultValue);
    virtual void _WriteAsync(std::string_view store, std::string_view key, const DatabaseValue& value,
                             const std::function<void(bool, std::string)>& callback);
    virtual void _Write(std::string_view store, std::string_view key, const DatabaseValue& value);
    // A diagnostic: writes one sample of each kind under the store "atest" and logs them read
    // back (the text, integer and float samples each as text, integer and both floats).
    virtual void Test();
};

}  // namespace Tavik::Core
