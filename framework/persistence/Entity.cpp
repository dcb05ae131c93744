/*
 * Gathers the state of an entity's modules into one JSON record and hands it back to them on load.
 * Save collects the live modules' parts and stores the dumped text through the database; Load
 * parses that text and routes each member to the module with the matching save key. A depth
 * counter and a held-back flag, shared by both, keep a save from running inside a load. Modules
 * must be registered before Load, or their parts find no taker.
 */
#include "framework/persistence/Entity.h"

// Sections:
//   1. Registration
//   2. Saving and loading
//   3. The record's JSON

#include <exception>

#include "engine/serialization/Json.h"
#include "framework/persistence/Database.h"

ENGINE_REGISTER(Tavik::Core::Entity, Tavik::Core::BaseComponentType, Tavik::Core::IJsonSerializable);

namespace Tavik::Core {

namespace {
constexpr const char* kRecordKey = "saveData";
}

void Entity::Fields(engine::FieldVisitor& v) {
    BaseComponentType::Fields(v);
    v("useAutomaticType", useAutomaticType);
}

void Entity::OnCreate() { Load(); }

// ---- 1. Registration --------------------------------------------------------------------

void Entity::AddModule(IEntityModule* module, engine::Object* asObject) {
    ModuleEntry entry;
    entry.module = module;
    // Kept apart from the reference, which turns false once its object is destroyed: Get can then
    // tell a dead component from a module that was never an engine object.
    entry.isObject = asObject != nullptr;
    entry.object = asObject;
    entityModules.push_back(entry);
}

std::vector<IEntityModule*> Entity::modules() const {
    std::vector<IEntityModule*> live;
    live.reserve(entityModules.size());
    for (const ModuleEntry& entry : entityModules)
        if (IEntityModule* module = entry.Get()) live.push_back(module);
    return live;
}

// ---- 2. Saving and loading --------------------------------------------------------------

void Entity::Save() {
    if (loadDepth_ > 0) {
        saveHeldBack_ = true;
        return;
    }
    const std::string text = engine::Json::Dump(SerializeJSON());
    // "{}" (or less) holds nothing worth a write.
    if (text.size() > 2) Database::Write<std::string>(type, kRecordKey, text);
}

void Entity::Load() {
    // A counter rather than a flag, so a nested Load does not release held-back saves before the
    // outermost one ends.
    ++loadDepth_;
    const std::string text = Database::Read<std::string>(type, kRecordKey, "");
    if (!text.empty()) {
        engine::Result<engine::JsonNode> parsed = engine::Json::Parse(text);
        if (!parsed.ok()) {
            SetAsideRecord(parsed.error());
        } else if (!parsed->is_object()) {
            SetAsideRecord(std::string("the record is ") + engine::Json::KindName(*parsed) + ", not an object");
        } else {
            try {
                DeserializeJSON(*parsed);
            } catch (const std::exception& e) {
                // Modules handed their part before the fault keep what they took; the rest
                // keep their initial state.
                SetAsideRecord(e.what());
            }
        }
    }
    --loadDepth_;
    // The depth is already 0, so this Save is not held back again. Three requests during one load
    // end in a single call.
    if (loadDepth_ == 0 && saveHeldBack_) {
        saveHeldBack_ = false;
        Save();
    }
}

void Entity::SetAsideRecord(const std::string& why) {
    // This empties the slot before any held-back Save runs, so the new record cannot overwrite the
    // damaged text.
    const std::string kept = Database::SetAside(type, kRecordKey);
    engine::Debug::LogError("The saved record of the entity \"" + type + "\" is damaged (" + why +
                            "); it is kept under \"" + kept + "\" and the entity starts fresh");
}

// ---- 3. The record's JSON ---------------------------------------------------------------

engine::JsonNode Entity::SerializeJSON() {
    engine::JsonNode record = engine::JsonNode::object();
    for (IEntityModule* module : modules()) {
        engine::JsonNode part = module->SerializeJSON();
        // Only a container with at least one child is kept; empty ones and plain values add
        // nothing a load could use.
        if ((part.is_object() || part.is_array()) && !part.empty()) record[module->saveKey()] = std::move(part);
    }
    return record;
}

void Entity::DeserializeJSON(const engine::JsonNode& data) {
    if (!data.is_object()) return;
    const std::vector<IEntityModule*> live = modules();
    for (const auto& [key, value] : data.items()) {
        for (IEntityModule* module : live) {
            // The first module with the key takes the part. A member that matches no module is
            // skipped.
            if (module->saveKey() == key) {
                module->DeserializeJSON(value);
                break;
            }
        }
    }
}

}  // namespace Tavik::Core
