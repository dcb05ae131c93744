#pragma once
// Ref<T>: a weak handle to an engine object. It reads as none (false, == nullptr) once the
// object has been destroyed, so code that keeps a reference across frames never touches freed
// memory. A Ref to an object whose destroy request is pending still reads as the object until
// the destroy takes effect at the end of the frame.
//
// Dereferencing a Ref that reads as none (-> or *) is a programming error: debug builds stop
// there with an assertion naming it; test the Ref first, or use Get() and check for null.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/core/Object.h"

namespace engine {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) {  // NOLINT(google-explicit-constructor): a Ref is made from a pointer freely
        if (object) {
            ptr_ = object;
            slot_ = static_cast<const Object*>(object)->Slot();
            generation_ = static_cast<const Object*>(object)->Generation();
        }
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

    T* Get() const { return ObjectTable::IsAlive(slot_, generation_) ? ptr_ : nullptr; }
    T* operator->() const {
        T* object = Get();
        assert(object && "a Ref to a destroyed or missing object was dereferenced");
        return object;
    }
    T& operator*() const {
        T* object = Get();
        assert(object && "a Ref to a destroyed or missing object was dereferenced");
        return *object;
    }
    explicit operator bool() const { return Get() != nullptr; }

    void Reset() { *this = Ref(); }

    // Same object (two dead handles compare equal to each other and to nullptr).
    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

    // Downcast: none when the object is not a U.
    template <class U>
    Ref<U> As() const {
        return Ref<U>(dynamic_cast<U*>(Get()));
    }

    uint32_t Slot() const { return slot_; }
    uint32_t Generation() const { return generation_; }

private:
    T* ptr_ = nullptr;
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

// An object's own liveness, for binding handlers to an owner of any engine type.
using ObjectRef = Ref<Object>;

}  // namespace engine
