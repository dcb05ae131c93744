#pragma once
// Object: the base of everything the engine owns (scene objects, components, data assets).
// Every live object holds a slot in the object table; a Ref<T> names {slot, generation} and
// reads as none once the object is gone, exactly like "a destroyed object compares as absent".
//
// The table is used from the main thread only.

#include <cstdint>
#include <string>

namespace engine {

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    std::string name;

    int GetInstanceID() const { return instanceId_; }
    // True from the moment a destroy request is made until the object is gone.
    bool IsDestroyRequested() const { return destroyRequested_; }

    uint32_t Slot() const { return slot_; }
    uint32_t Generation() const { return generation_; }

protected:
    void MarkDestroyRequested() { destroyRequested_ = true; }

private:
    friend class ObjectTable;
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
    int instanceId_ = 0;
    bool destroyRequested_ = false;
};

class ObjectTable {
public:
    // True while the object that took this slot with this generation still lives.
    static bool IsAlive(uint32_t slot, uint32_t generation);
    static Object* Resolve(uint32_t slot, uint32_t generation);
    static std::size_t LiveCount();

private:
    friend class Object;
    static void Register(Object* object);
    static void Unregister(Object* object);
};

}  // namespace engine
