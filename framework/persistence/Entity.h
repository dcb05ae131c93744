#pragma once
// Entity: a saveable scene object identified by its `type`, whose state lives in its
// registered modules. The record is one JSON object with one member per module that has
// something to save (named by the module's save key, in registration order), stored through
// the save store under (type, "saveData"):
//     {"levelxp":{"level":2,"xp":15}}
//
// Sections (Entity.cpp): registration; saving and loading; the record's JSON.
//
// Life: a subclass registers its modules in OnCreate and then calls Load(); modules save
// their owner after every change of saved state. Saves asked for while Load runs (a module
// reacting to its loaded values) are held back and written once, after the whole record has
// been handed out, so a partly loaded record is never written over the good one.
//
// A damaged record (text that is not a JSON object, or values a module cannot take) is
// logged as an error and moved aside to the preference key "<type>.saveData.corrupt"; the
// entity goes on with its modules' initial state instead of failing to start.

#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/log/Debug.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/text/Format.h"
#include "engine/types/Types.h"
#include "framework/data/BaseComponentType.h"
#include "framework/persistence/IEntityModule.h"
#include "framework/persistence/IJsonSerializable.h"

namespace Tavik::Core {

class Entity : public BaseComponentType, public IJsonSerializable {
public:
    // One registered module. Modules that are engine objects (components) are also held
    // weakly, so a destroyed module is skipped instead of touched.
    struct ModuleEntry {
        IEntityModule* module = nullptr;
        engine::ObjectRef object;
        bool isObject = false;
        IEntityModule* Get() const { return !isObject || object ? module : nullptr; }
    };

    // An editor setting; nothing reads it at run time.
    bool useAutomaticType = false;
    // The registered modules, in registration order.
    std::vector<ModuleEntry> entityModules;

    void Fields(engine::FieldVisitor& v) override;

    // Registers a module: the given one, else the first active T on this object or below it,
    // else a new T added to this object. Returns it, or null (with an error logged) when no T
    // could be had. A module passed twice is registered twice.
    template <class T>
    T* InitializeModule(T* module = nullptr);

    // The live registered modules, in registration order.
    std::vector<IEntityModule*> modules() const;

    // Writes the record when it holds anything (a record saved earlier stays otherwise).
    virtual void Save();
    // Reads the record, when there is one, into the registered modules.
    virtual void Load();
    bool isLoading() const { return loadDepth_ > 0; }

    engine::JsonNode SerializeJSON() override;
    void DeserializeJSON(const engine::JsonNode& data) override;

    // Where transfer animations fly to and from: this entity's own transform by default.
    virtual engine::Transform* transferAnimationTransform() { return transform(); }

    void OnCreate() override;
    void OnStart() override {}

private:
    void AddModule(IEntityModule* module, engine::Object* asObject);
    void SetAsideRecord(const std::string& why);

    int loadDepth_ = 0;
    bool saveHeldBack_ = false;
};

template <class T>
T* Entity::InitializeModule(T* module) {
    static_assert(std::is_base_of_v<IEntityModule, T>, "InitializeModule takes entity modules");
    if (!module) {
        if (engine::SceneObject* self = sceneObject()) {
            module = self->GetComponentInChildren<T>();
            if constexpr (std::is_base_of_v<engine::Component, T> && !std::is_abstract_v<T> &&
                          std::is_default_constructible_v<T>) {
                if (!module) module = self->AddComponent<T>();
            }
        }
    }
    if (!module) {
        engine::Debug::LogError(engine::Format("Failed To Initialize Module of type '{0}'", engine::Types::FullName<T>()));
        return nullptr;
    }
    engine::Object* asObject = nullptr;
    if constexpr (std::is_base_of_v<engine::Object, T>) asObject = module;
    module->Initialize(this);
    AddModule(module, asObject);
    return module;
}

}  // namespace Tavik::Core
