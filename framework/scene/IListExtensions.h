#pragma once
// IListExtensions: random picks and shuffles on lists, and conditional removal from maps.
// Every random number comes from the engine's one shared generator (engine::Random), as a
// whole number from a minimum inclusive to a maximum exclusive, so a seeded test sees the same
// picks every run.
//
// Picking from an empty list is the caller's error and throws std::out_of_range.

#include <stdexcept>
#include <vector>

#include "engine/math/Random.h"

class IListExtensions {
public:
    // In place: element i swaps with a uniform j in [i, count), for i from 0 to count - 2.
    template <class T>
    static void Shuffle(std::vector<T>& list) {
        const int count = static_cast<int>(list.size());
        for (int i = 0; i + 1 < count; ++i) {
            int j = engine::Random::Range(i, count);
            if (j != i) std::swap(list[static_cast<std::size_t>(i)], list[static_cast<std::size_t>(j)]);
        }
    }

    template <class T>
    static const T& RandomItem(const std::vector<T>& list) {
        return list.at(static_cast<std::size_t>(PickIndex(list.size(), "RandomItem")));
    }

    template <class T>
    static T RemoveRandomItem(std::vector<T>& list) {
        auto index = static_cast<std::size_t>(PickIndex(list.size(), "RemoveRandomItem"));
        T item = std::move(list[index]);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
        return item;
    }

    // Up to `count` picks without putting back: each pick removes its first equal occurrence
    // from a working copy. The source list is left as it was.
    template <class T>
    static std::vector<T> RandomItems(const std::vector<T>& list, int count) {
        std::vector<T> pool = list;
        std::vector<T> result;
        for (int n = 0; n < count && !pool.empty(); ++n) {
            T item = RandomItem(pool);
            for (auto it = pool.begin(); it != pool.end(); ++it)
                if (*it == item) {
                    pool.erase(it);
                    break;
                }
            result.push_back(std::move(item));
        }
        return result;
    }

    // Removes every entry for which match(key, value) is true. The keys are copied first, so
    // `match` may read the map freely.
    template <class Map, class Match>
    static void RemoveAll(Map& dictionary, Match match) {
        std::vector<typename Map::key_type> keys;
        keys.reserve(dictionary.size());
        for (const auto& entry : dictionary) keys.push_back(entry.first);
        for (const auto& key : keys) {
            auto it = dictionary.find(key);
            if (it != dictionary.end() && match(it->first, it->second)) dictionary.erase(it);
        }
    }

private:
    static int PickIndex(std::size_t size, const char* operation) {
        if (size == 0) throw std::out_of_range(std::string(operation) + " on an empty list");
        return engine::Random::Range(0, static_cast<int>(size));
    }
};
