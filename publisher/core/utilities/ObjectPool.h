#pragma once
// Object pools: keep released elements for reuse instead of making new ones.
//
// An element is a handle that can read as none (a pointer, a shared_ptr, an engine::Ref): a
// kept element whose object has gone in the meantime is skipped when taken.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace Mirelo {

template <class T>
class BaseObjectPool {
public:
    virtual ~BaseObjectPool() = default;

    // Elements in use and kept.
    virtual std::size_t Count() const { return Active() + Inactive(); }
    virtual std::size_t Active() const { return objectsInUse.size(); }
    virtual std::size_t Inactive() const { return stack.size(); }
    // 0: no limit on the number of kept elements.
    virtual std::uint32_t MaximumInactiveElements() const { return maximumInactiveElements_; }
    virtual void SetMaximumInactiveElements(std::uint32_t value) { maximumInactiveElements_ = value; }

    // The most recently returned live element, or a new one.
    virtual T Get() {
        T element{};
        bool found = false;
        while (!stack.empty()) {
            element = std::move(stack.back());
            stack.pop_back();
            if (element) {
                found = true;
                break;
            }
        }
        if (!found) element = CreateElement();
        objectsInUse.push_back(element);
        OnObjectTaken(element);
        return element;
    }

    // Returns an element taken from this pool; anything else is ignored.
    virtual void Release(T element) {
        auto it = std::find(objectsInUse.begin(), objectsInUse.end(), element);
        if (it == objectsInUse.end()) return;
        objectsInUse.erase(it);
        if ((maximumInactiveElements_ != 0 && stack.size() >= maximumInactiveElements_) || !element) {
            OnObjectReturned(element);
            DestroyElement(std::move(element));
            return;
        }
        stack.push_back(element);
        OnObjectReturned(stack.back());
    }

    // Destroys the kept elements; those in use are not touched.
    virtual void Clear() {
        while (!stack.empty()) {
            T element = std::move(stack.back());
            stack.pop_back();
            DestroyElement(std::move(element));
        }
    }

    virtual void Populate(std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) stack.push_back(CreateElement());
    }

protected:
    virtual T CreateElement() = 0;
    virtual void DestroyElement(T element) = 0;
    virtual void OnObjectTaken(T&) {}
    virtual void OnObjectReturned(T&) {}

    std::vector<T> stack;
    std::vector<T> objectsInUse;

private:
    std::uint32_t maximumInactiveElements_ = 0;
};

// A pool that makes, destroys and resets its elements through callbacks.
template <class T>
class ObjectPool : public BaseObjectPool<T> {
public:
    ObjectPool(std::function<T()> elementCreator, std::function<void(T&)> elementDestructor = {},
               std::function<void(T&)> elementResetter = {}, std::size_t initialSize = 0)
        : elementCreator(std::move(elementCreator)),
          elementDestructor(std::move(elementDestructor)),
          elementResetter(std::move(elementResetter)) {
        this->Populate(initialSize);
    }
    ~ObjectPool() override { this->Clear(); }

    std::function<T()> elementCreator;
    std::function<void(T&)> elementDestructor;
    std::function<void(T&)> elementResetter;

protected:
    T CreateElement() override { return elementCreator ? elementCreator() : T{}; }
    void DestroyElement(T element) override {
        if (elementDestructor) elementDestructor(element);
    }
    void OnObjectReturned(T& element) override {
        if (elementResetter && element) elementResetter(element);
    }
};

}  // namespace Mirelo
