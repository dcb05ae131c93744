#pragma once
// References to data items by id: what records keep instead of the item itself. Only the id
// is stored; the item is resolved through its kind's database when it is needed.
//
// Sections:
//   1. BaseScriptableTypeReference<T> (data assets)
//   2. BaseComponentTypeReference<T> (scene components)
//   3. TypeReferenceHash (for unordered containers)
//
// Each item kind derives its own reference class that fixes T and implements data(), usually
// as `return ResolveThrough<TheDatabase>();`. Two references of one class are equal when
// their ids are; a reference equals a text with its id. References of different classes are
// never equal (Equals says false; `==` between them does not compile).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/core/Ref.h"
#include "engine/types/Fields.h"

namespace Tavik::Core {

// ---- 1. BaseScriptableTypeReference -----------------------------------------------------

template <class T>
class BaseScriptableTypeReference {
public:
    // The item id; "NONE" names no item.
    std::string type = "NONE";

    BaseScriptableTypeReference() = default;
    // Also an empty id is kept as given; it becomes "NONE" at the first resolution.
    explicit BaseScriptableTypeReference(std::string id) : type(std::move(id)) {}
    virtual ~BaseScriptableTypeReference() = default;
    BaseScriptableTypeReference(const BaseScriptableTypeReference&) = default;
    BaseScriptableTypeReference& operator=(const BaseScriptableTypeReference&) = default;

    void Fields(engine::FieldVisitor& v) { v("type", type); }

    // The item this id names, or null (also for "NONE").
    virtual T* data() = 0;

    bool Equals(const BaseScriptableTypeReference& other) const { return &other == this || type == other.type; }
    bool Equals(std::string_view text) const { return type == text; }
    // Any other reference class (a different kind, or the other family): never equal.
    template <class Other>
        requires(std::is_class_v<Other> && !std::is_convertible_v<const Other&, std::string_view> &&
                 !std::is_base_of_v<BaseScriptableTypeReference, Other>)
    bool Equals(const Other&) const {
        return false;
    }
    std::size_t GetHashCode() const { return std::hash<std::string>{}(type); }

    friend bool operator==(const BaseScriptableTypeReference& a, const BaseScriptableTypeReference& b) {
        return a.Equals(b);
    }
    friend bool operator==(const BaseScriptableTypeReference& a, std::string_view text) { return a.Equals(text); }

protected:
    // The usual data(): an unset id becomes "NONE", then the database's look-up.
    template <class TDatabase>
    T* ResolveThrough() {
        if (type.empty()) type = "NONE";
        return TDatabase::Get(type);
    }
};

// ---- 2. BaseComponentTypeReference ------------------------------------------------------

template <class T>
class BaseComponentTypeReference {
public:
    std::string type = "NONE";

    BaseComponentTypeReference() = default;
    explicit BaseComponentTypeReference(std::string id) : type(std::move(id)) {}
    virtual ~BaseComponentTypeReference() = default;
    BaseComponentTypeReference(const BaseComponentTypeReference&) = default;
    BaseComponentTypeReference& operator=(const BaseComponentTypeReference&) = default;

    void Fields(engine::FieldVisitor& v) { v("type", type); }

    virtual T* data() = 0;

    bool Equals(const BaseComponentTypeReference& other) const { return &other == this || type == other.type; }
    bool Equals(std::string_view text) const { return type == text; }
    // Any other reference class (a different kind, or the other family): never equal.
    template <class Other>
        requires(std::is_class_v<Other> && !std::is_convertible_v<const Other&, std::string_view> &&
                 !std::is_base_of_v<BaseComponentTypeReference, Other>)
    bool Equals(const Other&) const {
        return false;
    }
    std::size_t GetHashCode() const { return std::hash<std::string>{}(type); }

    friend bool operator==(const BaseComponentTypeReference& a, const BaseComponentTypeReference& b) {
        return a.Equals(b);
    }
    friend bool operator==(const BaseComponentTypeReference& a, std::string_view text) { return a.Equals(text); }

protected:
    // A cache a subclass may keep the resolved item in; a weak handle, so an item that has
    // been destroyed reads as absent and is resolved again.
    engine::Ref<T> _instance;

    template <class TDatabase>
    T* ResolveThrough() {
        if (type.empty()) type = "NONE";
        return TDatabase::Get(type);
    }
    // The cached form: the item kept in _instance while it lives and still has this id.
    template <class TDatabase>
    T* ResolveCachedThrough() {
        if (T* cached = _instance.Get(); cached && cached->type == type) return cached;
        _instance = ResolveThrough<TDatabase>();
        return _instance.Get();
    }
};

// ---- 3. TypeReferenceHash ---------------------------------------------------------------

struct TypeReferenceHash {
    template <class R>
    std::size_t operator()(const R& reference) const {
        return reference.GetHashCode();
    }
};

}  // namespace Tavik::Core
