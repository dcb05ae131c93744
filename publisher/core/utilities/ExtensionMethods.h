#pragma once
// Collection helpers used across the publisher's code.

#include <cstddef>
#include <functional>
#include <iterator>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/math/Random.h"

namespace Mirelo::ExtensionMethods {

// A source of uniform integers in [min, maxExclusive).
using RandomRange = std::function<int(int min, int maxExclusive)>;

inline int EngineRandomRange(int min, int maxExclusive) { return engine::Random::Range(min, maxExclusive); }

template <class T>
std::vector<T> Yield(T item) {
    std::vector<T> out;
    out.push_back(std::move(item));
    return out;
}

template <class List>
auto& Last(List& list) {
    return *std::prev(std::end(list));
}

// The first element for each key, in order.
template <class T, class KeySelector>
std::vector<T> DistinctBy(const std::vector<T>& source, KeySelector keySelector) {
    using Key = std::decay_t<decltype(keySelector(source.front()))>;
    std::unordered_set<Key> seen;
    std::vector<T> out;
    for (const T& item : source) {
        if (seen.insert(keySelector(item)).second) out.push_back(item);
    }
    return out;
}

// Exchanges two elements when both indexes are below the count; otherwise nothing.
template <class T>
void Swap(std::vector<T>& list, std::size_t indexA, std::size_t indexB) {
    if (indexA >= list.size() || indexB >= list.size()) return;
    using std::swap;
    swap(list[indexA], list[indexB]);
}

// A uniformly chosen element; the list must not be empty.
template <class T>
const T& PickRandom(const std::vector<T>& list, const RandomRange& random = EngineRandomRange) {
    return list[static_cast<std::size_t>(random(0, static_cast<int>(list.size())))];
}

// Fisher-Yates from the end: for n from the count down to 2, k uniform in [0, n) is exchanged
// with n - 1.
template <class T>
void Shuffle(std::vector<T>& list, const RandomRange& random = EngineRandomRange) {
    using std::swap;
    for (std::size_t n = list.size(); n >= 2; --n) {
        const auto k = static_cast<std::size_t>(random(0, static_cast<int>(n)));
        swap(list[k], list[n - 1]);
    }
}

}  // namespace Mirelo::ExtensionMethods
