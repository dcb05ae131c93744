/*
 * Turns typed values into texts kept in the engine's preference store, and back again. A static
 * call in the header wraps the caller's value in a TypedValue and passes it to the instance's
 * virtual steps; these work out the slot name and move the text, while the value does its own
 * conversion. The helpers in detail serve those conversions and turn failed parses into the read
 * errors callers catch. No value is cached here, so each read converts the stored text again.
 */
#include "framework/persistence/Database.h"

// Sections:
//   1. Text conversion helpers
//   2. Addressing and setting aside
//   3. The instance's steps
//   4. The diagnostic

#include <vector>

#include "engine/log/Debug.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(Tavik::Core::Database, engine::Component);

namespace Tavik::Core {

// ---- 1. Text conversion helpers ---------------------------------------------------------

namespace detail {

void ThrowFormat(std::string_view origin, std::string_view kind, std::string_view text, std::string_view why) {
    // Saved texts can be long; the start is enough to recognise the value in a log.
    constexpr std::size_t kShown = 80;
    // A text of 200 characters shows its first 80 and then "..."; one of exactly 80 is shown
    // whole, without the dots.
    std::string shown(text.substr(0, kShown));
    if (text.size() > kShown) shown += "...";
    throw DatabaseFormatError("Database: the text \"" + shown + "\" under \"" + std::string(origin) +
                              "\" is not a " + std::string(kind) + ": " + std::string(why));
}

std::string JsonToText(const engine::JsonNode& node, std::string_view kindName) {
    // Only the root is checked, so nulls deeper in the tree are left to Dump. The error is not a
    // DatabaseReadError, so a handler that guards reads will not catch it.
    if (node.is_null() || node.is_discarded()) {
        throw std::invalid_argument("Database.Write: an absent " + std::string(kindName) + " cannot be stored");
    }
    return engine::Json::Dump(node);
}

engine::JsonNode JsonFromText(std::string_view text, std::string_view origin) {
    engine::Result<engine::JsonNode> parsed = engine::Json::Parse(text);
    // ThrowFormat does not return, so the value below is taken only from a successful parse.
    if (!parsed.ok()) ThrowFormat(origin, "JSON text", text, parsed.error());
    return std::move(parsed).value();
}

void CheckRoot(const engine::JsonNode& node, bool wantObject, std::string_view origin) {
    // The text "[1,2]" read as a JsonObject parses well and is refused here. An empty text never
    // gets this far, because FromText answers it before parsing.
    if (wantObject ? node.is_object() : node.is_array()) return;
    throw DatabaseCastError("Database: the JSON under \"" + std::string(origin) + "\" is " +
                            engine::Json::KindName(node) + ", not " + (wantObject ? "an object" : "an array"));
}

}  // namespace detail

// ---- 2. Addressing and setting aside ----------------------------------------------------

std::string Database::PreferenceKey(std::string_view store, std::string_view key) {
    std::string full;
    // The extra 1 is for the dot: "atest" and "int" need 5 + 1 + 3 = 9 characters.
    full.reserve(store.size() + 1 + key.size());
    full.append(store).append(".").append(key);
    return full;
}

std::string Database::SetAside(std::string_view store, std::string_view key) {
    engine::PreferenceStore& prefs = engine::PreferenceStore::Current();
    const std::string from = PreferenceKey(store, key);
    const std::string to = from + ".corrupt";
    // The copy is written before the slot is deleted, so the text is under at least one of the two
    // keys throughout.
    prefs.SetString(to, prefs.GetString(from));
    prefs.DeleteKey(from);
    return to;
}

// ---- 3. The instance's steps ------------------------------------------------------------

void Database::_ReadAsync(std::string_view store, std::string_view key, DatabaseValue& value,
                          const std::function<void(bool)>& callback, std::string_view defaultValue) {
    // The value must be filled before the callback runs, since the callback built by ReadAsync
    // reads it by reference.
    _Read(store, key, value, defaultValue);
    if (callback) callback(true);
}

void Database::_Read(std::string_view store, std::string_view key, DatabaseValue& value,
                     std::string_view defaultValue) {
    const engine::PreferenceStore& prefs = engine::PreferenceStore::Current();
    const std::string slot = PreferenceKey(store, key);
    // Presence is tested rather than emptiness, so a stored empty text wins over the default: with
    // "" stored and "5" as default, an integer reads as 0, not 5.
    if (prefs.HasKey(slot)) {
        value.FromText(prefs.GetString(slot), slot);
    } else {
        value.FromText(defaultValue, slot);
    }
}

void Database::_WriteAsync(std::string_view store, std::string_view key, const DatabaseValue& value,
                           const std::function<void(bool, std::string)>& callback) {
    // Going through the virtual _Write lets a subclass that replaces only that step change this
    // path too.
    _Write(store, key, value);
    if (callback) callback(true, "success");
}

void Database::_Write(std::string_view store, std::string_view key, const DatabaseValue& value) {
    // The text is made first, so a value that cannot be stored leaves the slot as it was.
    std::string text = value.ToText();
    engine::PreferenceStore::Current().SetString(PreferenceKey(store, key), text);
}

// ---- 4. The diagnostic ------------------------------------------------------------------

namespace {

// One read of the diagnostic, as a line: the value, or why it did not convert.
template <DatabaseKind T>
std::string ReadForLog(std::string_view key) {
    try {
        // The value goes back through ToText, so the log shows it in the form a write would store.
        detail::TypedValue<T> probe(Database::Read<T>("atest", key));
        return probe.ToText();
    } catch (const DatabaseReadError& e) {
        return std::string("(") + e.what() + ")";
    }
}

}  // namespace

// The samples overwrite their slots under "atest" and are left there afterwards.
void Database::Test() {
    Write<std::string>("atest", "text", "test");
    Write<std::int32_t>("atest", "int", 100);
    Write<float>("atest", "float", 0.5f);
    Write<double>("atest", "double", 0.25);
    Write<bool>("atest", "bool", true);
    engine::JsonNode node = engine::JsonNode::object();
    node["a"] = 1;
    Write<engine::JsonNode>("atest", "json", node);

    // The crossed reads show both outcomes: "100" converts to every kind tried, while "test" and
    // "0.5" read as integers log the error in parentheses.
    for (const char* key : {"text", "int", "float"}) {
        engine::Debug::Log(std::string("atest.") + key + " as text: " + ReadForLog<std::string>(key));
        engine::Debug::Log(std::string("atest.") + key + " as int: " + ReadForLog<std::int32_t>(key));
        engine::Debug::Log(std::string("atest.") + key + " as float: " + ReadForLog<float>(key));
        engine::Debug::Log(std::string("atest.") + key + " as double: " + ReadForLog<double>(key));
    }
    engine::Debug::Log("atest.double: " + ReadForLog<double>("double"));
    engine::Debug::Log("atest.bool: " + ReadForLog<bool>("bool"));
    engine::Debug::Log("atest.json: " + ReadForLog<engine::JsonNode>("json"));
}

}  // namespace Tavik::Core
