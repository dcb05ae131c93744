#pragma once
// Layers: the 32 numbered physics layers, their names and the collision matrix.
//
// Sections: names and masks; the collision matrix; loading the project file.
//
// The names come from the project file (assets/project.json); until one is loaded the table
// holds the same names the project ships with, so code and tests that never load the file
// still find "Collect", "Walls", "Floor" and the rest. The matrix starts with every pair of
// layers colliding. Both are read by the physics step and the queries on the main thread.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace engine {

class Layers {
public:
    static constexpr int kCount = 32;

    // ---- Names and masks ----
    // The layer's number, or -1 when no layer has this name.
    static int NameToLayer(std::string_view name);
    // The layer's name, or an empty text for an unnamed layer or a number outside 0..31.
    static std::string LayerToName(int layer);
    // The mask with the bit of every named layer set; unknown names add nothing.
    static uint32_t GetMask(std::initializer_list<std::string_view> names);
    template <class... Names>
    static uint32_t GetMask(const Names&... names) {
        return GetMask({std::string_view(names)...});
    }

    // ---- The collision matrix ----
    // Whether bodies on these two layers pass through each other (and triggers ignore them).
    static bool GetIgnoreCollision(int layerA, int layerB);
    static void SetIgnoreCollision(int layerA, int layerB, bool ignore);
    // The layers that `layer` collides with, one bit per layer.
    static uint32_t CollisionMask(int layer);
    // Changes whenever the matrix may have changed (a set or a load), so that the simulation
    // knows when to filter its pairs again.
    static uint32_t MatrixVersion();

    // ---- Loading ----
    // Replaces the names and the matrix with the file's. A malformed file changes nothing: the
    // error is logged and returned, and the current table stays.
    static Result<void> LoadFromJson(std::string_view text);
    static Result<void> LoadFromFile(const std::filesystem::path& path);
    // The names the project ships with and a matrix where everything collides.
    static void ResetToDefaults();
};

}  // namespace engine
