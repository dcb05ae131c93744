#pragma once
// OwnedList<T>: the ordered, owning list that holds a scene's root objects and an object's
// children. It reads like a vector of unique_ptr (size, [], iteration, push_back, insert,
// erase), and removing at either end costs O(1): the front is a moving offset into the
// storage, and an erase shifts the shorter side. Destroying many objects in creation order (a
// level being cleared, the engine's teardown) or in reverse order is therefore linear.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace engine::detail {

template <class T>
class OwnedList {
public:
    using value_type = std::unique_ptr<T>;
    using iterator = value_type*;
    using const_iterator = const value_type*;

    std::size_t size() const { return items_.size() - head_; }
    bool empty() const { return size() == 0; }

    value_type& operator[](std::size_t i) { return items_[head_ + i]; }
    const value_type& operator[](std::size_t i) const { return items_[head_ + i]; }
    value_type& front() { return items_[head_]; }
    value_type& back() { return items_.back(); }

    iterator begin() { return items_.data() + head_; }
    iterator end() { return items_.data() + items_.size(); }
    const_iterator begin() const { return items_.data() + head_; }
    const_iterator end() const { return items_.data() + items_.size(); }

    void push_back(value_type item) { items_.push_back(std::move(item)); }
    void pop_back() {
        items_.pop_back();
        if (empty()) clear();
    }

    iterator insert(const_iterator at, value_type item) {
        const std::size_t index = static_cast<std::size_t>(at - begin());
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(head_ + index), std::move(item));
        return begin() + index;
    }

    // Removes one entry; the entries after it keep their order. Returns the next entry.
    iterator erase(const_iterator at) {
        const std::size_t index = static_cast<std::size_t>(at - begin());
        const std::size_t n = size();
        if (index < n - index - 1) {
            // Nearer the front: shift the front part one place back and drop the first slot.
            for (std::size_t i = head_ + index; i > head_; --i) items_[i] = std::move(items_[i - 1]);
            items_[head_].reset();
            ++head_;
            if (head_ >= 32 && head_ * 2 >= items_.size()) Squeeze();
            return begin() + index;
        }
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(head_ + index));
        if (empty()) clear();
        return begin() + index;
    }

    // The entry that holds `item`, searched from both ends at once, so that an entry near
    // either end is found at once; end() when it is not here.
    iterator find(const T* item) {
        std::size_t low = 0;
        std::size_t high = size();
        while (low < high) {
            if ((*this)[low].get() == item) return begin() + low;
            --high;
            if ((*this)[high].get() == item) return begin() + high;
            ++low;
        }
        return end();
    }

    void clear() {
        items_.clear();
        head_ = 0;
    }

private:
    void Squeeze() {
        items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }

    std::vector<value_type> items_;
    std::size_t head_ = 0;
};

}  // namespace engine::detail
