#pragma once
// RecordJson: the engine's record-to-JSON serializer, driven by field lists (Fields.h).
//
// Sections:
//   1. Hooks (how tools add the kinds a plain record leaves out)
//   2. RecordJson (whole records, and single values for other serializers)
//
// A record becomes one JSON object of its fields in the order its field list names them.
// Reading goes by member name (a field's alias is accepted too): a missing member keeps the
// field's current value, an unknown member is ignored, and a member of the wrong kind is
// skipped with a warning that names it, so a damaged save degrades to defaults and never
// crashes. The forms:
//   bool, text               JSON bool, string
//   numbers                  JSON numbers; a float is written in its shortest round-trip
//                            form (0.1f as 0.1), never through the current culture; an
//                            integer field reads a fractional number truncated and an
//                            out-of-range one saturated
//   enums                    the entry's name; a value without a name as its number. Both
//                            forms are read.
//   Vector2/3/4, Quaternion  {"x":..,"y":..[,"z":..][,"w":..]}; Color {"r","g","b","a"}
//   lists                    JSON arrays; nested records: JSON objects
//   Ref<T>                   left out of plain records (a reference means nothing outside
//                            its scene); scene files supply hooks that write and read them
//   custom types             left out

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Result.h"
#include "engine/serialization/Json.h"
#include "engine/types/Fields.h"

namespace engine {

// ---- 1. Hooks ---------------------------------------------------------------------------

struct RecordJsonHooks {
    // Writes a Ref field; a discarded node (JsonNode::value_t::discarded) leaves it out.
    std::function<JsonNode(const FieldRef& field)> writeReference{};
    // Reads a Ref field from its member; `path` names the member for messages ("a.b[2]").
    std::function<void(const FieldRef& field, const JsonNode& value, const std::string& path)> readReference{};
};

struct RecordJsonReadOptions {
    // Names the source in warnings ("saves/player.json", "Level1.scene.json: Root/Child").
    std::string_view origin{};
    const RecordJsonHooks* hooks = nullptr;
    // Longest list read; longer arrays are cut with a warning, so a small hostile text can
    // never make a huge vector of large records.
    std::size_t maxListLength = 1u << 20;
    // Receives each problem (a wrong kind, an unknown enum name, a cut list) in place of the
    // default warning in the log; scene loading counts them and logs them as errors.
    std::function<void(const std::string& message)> report{};
};

// ---- 2. RecordJson ----------------------------------------------------------------------

class RecordJson {
public:
    using VisitFields = std::function<void(FieldVisitor&)>;

    // The record as a JSON object. Field lists are non-const by design (one list reads and
    // writes); writing never changes the record.
    template <class T>
        requires HasFields<T>
    static JsonNode ToJson(const T& record, const RecordJsonHooks* hooks = nullptr) {
        return WriteFields([&record](FieldVisitor& v) { const_cast<T&>(record).Fields(v); }, hooks);
    }
    template <class T>
        requires HasFields<T>
    static std::string ToText(const T& record) {
        return Json::Dump(ToJson(record));
    }

    // Fills the record from a JSON object; fails (record untouched) when `node` is not one.
    template <class T>
        requires HasFields<T>
    static Result<void> FromJson(const JsonNode& node, T& record, const RecordJsonReadOptions& options = {}) {
        return ReadFields(node, [&record](FieldVisitor& v) { record.Fields(v); }, options);
    }
    // Parses with the limits for outside input, then reads as FromJson.
    template <class T>
        requires HasFields<T>
    static Result<void> FromText(std::string_view text, T& record, const RecordJsonReadOptions& options = {},
                                 const JsonLimits& limits = {}) {
        return ReadText(text, [&record](FieldVisitor& v) { record.Fields(v); }, options, limits);
    }

    // The same through a visiting function (any object with a field list).
    static JsonNode WriteFields(const VisitFields& visit, const RecordJsonHooks* hooks = nullptr);
    static Result<void> ReadFields(const JsonNode& node, const VisitFields& visit,
                                   const RecordJsonReadOptions& options = {});
    static Result<void> ReadText(std::string_view text, const VisitFields& visit,
                                 const RecordJsonReadOptions& options = {}, const JsonLimits& limits = {});

    // One value: a discarded node when the kind is left out.
    static JsonNode WriteValue(const FieldRef& field, const RecordJsonHooks* hooks = nullptr);
    // Reads one value; `path` names it in warnings.
    static void ReadValue(const FieldRef& field, const JsonNode& value, const std::string& path,
                          const RecordJsonReadOptions& options = {});

    // The double that prints as the shortest text reading back as this float (0.1f -> 0.1).
    static double FloatToJsonNumber(float value);
};

}  // namespace engine
