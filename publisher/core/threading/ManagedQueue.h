#pragma once
// ManagedQueue: a queue that also lets items be taken out of the middle (a linked list).

#include <algorithm>
#include <cstddef>
#include <list>
#include <optional>
#include <utility>

namespace Mirelo {

template <class T>
class ManagedQueue {
public:
    void Enqueue(T item) { items_.push_back(std::move(item)); }
    // None when the queue is empty.
    std::optional<T> Dequeue() {
        if (items_.empty()) return std::nullopt;
        T item = std::move(items_.front());
        items_.pop_front();
        return item;
    }
    const T* Peek() const { return items_.empty() ? nullptr : &items_.front(); }
    bool Remove(const T& item) {
        auto it = std::find(items_.begin(), items_.end(), item);
        if (it == items_.end()) return false;
        items_.erase(it);
        return true;
    }
    template <class Predicate>
    std::size_t RemoveAllMatching(Predicate predicate) {
        return static_cast<std::size_t>(std::erase_if(items_, predicate));
    }
    bool Contains(const T& item) const { return std::find(items_.begin(), items_.end(), item) != items_.end(); }
    void Clear() { items_.clear(); }
    std::size_t Count() const { return items_.size(); }

    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    // Removes the item at the iterator and gives the one after it.
    auto Erase(typename std::list<T>::iterator at) { return items_.erase(at); }

private:
    std::list<T> items_;
};

}  // namespace Mirelo
