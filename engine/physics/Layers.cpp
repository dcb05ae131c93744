/*
 * Keeps one process-wide table of layer names and collision bits, with a version counter beside
 * it. Look-ups read the table directly, while each change to the matrix goes through
 * SetIgnoreCollision, a load or a reset, which also raise the counter. Loading parses into a
 * separate table and swaps it in only on success, so readers see either the old settings or the
 * complete new ones.
 */
#include "engine/physics/Layers.h"

// Sections: the table; names and masks; the collision matrix; loading.

#include <array>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/log/Debug.h"

namespace engine {

namespace {

// ---- The table ----

struct LayerTable {
    // An empty string marks a layer without a name.
    std::array<std::string, Layers::kCount> names;
    // Bit b of collides[a] is set when layers a and b collide; kept symmetric.
    std::array<uint32_t, Layers::kCount> collides;
};

LayerTable MakeDefaults() {
    LayerTable table;
    // The project's own names, so that code running without the project file still finds them.
    const std::pair<const char*, int> defaults[] = {
        {"Default", 0},  {"TransparentFX", 1}, {"Ignore Raycast", 2}, {"Water", 4},
        {"UI", 5},       {"Collect", 8},       {"Walls", 9},          {"CollectBlocker", 10},
        {"Floor", 11},   {"Hole", 12},         {"MapGround", 13},     {"Player", 14},
        {"World", 15},   {"Debris", 16},       {"Ragdoll", 17},       {"Hitbox", 18},
    };
    // Numbers missing from the list, such as 3, 6 and 7, stay unnamed but still collide with
    // everything.
    for (const auto& [name, layer] : defaults) table.names[static_cast<size_t>(layer)] = name;
    table.collides.fill(0xFFFFFFFFu);
    return table;
}

// Built on first use, so that it is ready even for code that runs during static initialisation.
LayerTable& Table() {
    static LayerTable table = MakeDefaults();
    return table;
}

// Kept outside LayerTable, so that replacing the whole table cannot set the count back.
uint32_t& Version() {
    static uint32_t version = 0;
    return version;
}

bool InRange(int layer) { return layer >= 0 && layer < Layers::kCount; }

// Writes both halves of the pair to keep the matrix symmetric: ignoring 9 and 11 clears bit 11 of
// row 9 and bit 9 of row 11. With a equal to b, both writes touch the same bit. Callers must check
// the range first, since the numbers are used as shifts and indices.
void SetPair(LayerTable& table, int a, int b, bool ignore) {
    const uint32_t bitA = 1u << a;
    const uint32_t bitB = 1u << b;
    if (ignore) {
        table.collides[static_cast<size_t>(a)] &= ~bitB;
        table.collides[static_cast<size_t>(b)] &= ~bitA;
    } else {
        table.collides[static_cast<size_t>(a)] |= bitB;
        table.collides[static_cast<size_t>(b)] |= bitA;
    }
}

int FindIn(const LayerTable& table, std::string_view name) {
    // Unnamed layers hold empty strings, so without this check an empty name would match the first
    // of them.
    if (name.empty()) return -1;
    for (int i = 0; i < Layers::kCount; ++i) {
        if (table.names[static_cast<size_t>(i)] == name) return i;
    }
    return -1;
}

// Reads the whole file into a fresh table, so that a fault anywhere leaves the current one.
Result<LayerTable> Parse(std::string_view text) {
    // With exceptions switched off by the last argument, bad text comes back as a discarded value,
    // tested below.
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded()) return Result<LayerTable>::Fail("not valid JSON");
    if (!root.is_object()) return Result<LayerTable>::Fail("the top level is not an object");

    LayerTable table;
    // Every pair starts out colliding; the file lists only the exceptions, and may leave the
    // matrix out altogether.
    table.collides.fill(0xFFFFFFFFu);
    const auto layers = root.find("layers");
    if (layers == root.end() || !layers->is_object()) {
        return Result<LayerTable>::Fail("\"layers\" is missing or not an object");
    }
    for (const auto& [name, number] : layers->items()) {
        if (name.empty()) return Result<LayerTable>::Fail("a layer has an empty name");
        if (!number.is_number_integer()) {
            return Result<LayerTable>::Fail("layer \"" + name + "\" has no whole number");
        }
        const int layer = number.get<int>();
        if (!InRange(layer)) {
            return Result<LayerTable>::Fail("layer \"" + name + "\" is outside 0..31");
        }
        auto& slot = table.names[static_cast<size_t>(layer)];
        // Two names may not share a number: the second one finds the slot taken and the whole load
        // fails.
        if (!slot.empty()) {
            return Result<LayerTable>::Fail("layer " + std::to_string(layer) + " is named twice");
        }
        slot = name;
    }

    const auto matrix = root.find("collisionMatrix");
    if (matrix != root.end()) {
        if (!matrix->is_object()) return Result<LayerTable>::Fail("\"collisionMatrix\" is not an object");
        const auto ignore = matrix->find("ignore");
        if (ignore != matrix->end()) {
            if (!ignore->is_array()) return Result<LayerTable>::Fail("\"ignore\" is not a list");
            for (const auto& pair : *ignore) {
                if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() ||
                    !pair[1].is_string()) {
                    return Result<LayerTable>::Fail("an \"ignore\" entry is not a pair of names");
                }
                // Names are looked up in the table being built, not the current one, which is why
                // the layers have to be read before the matrix.
                const int a = FindIn(table, pair[0].get<std::string>());
                const int b = FindIn(table, pair[1].get<std::string>());
                if (a < 0 || b < 0) {
                    return Result<LayerTable>::Fail("an \"ignore\" entry names an unknown layer");
                }
                SetPair(table, a, b, true);
            }
        }
    }
    return table;
}

}  // namespace

// ---- Names and masks ----

int Layers::NameToLayer(std::string_view name) { return FindIn(Table(), name); }

std::string Layers::LayerToName(int layer) {
    return InRange(layer) ? Table().names[static_cast<size_t>(layer)] : std::string();
}

uint32_t Layers::GetMask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (std::string_view name : names) {
        const int layer = NameToLayer(name);
        // An unknown name gives -1, which must not reach the shift. With the default names,
        // "Walls" (9) and "Floor" (11) give 512 + 2048 = 2560.
        if (layer >= 0) mask |= 1u << layer;
    }
    return mask;
}

// ---- The collision matrix ----

bool Layers::GetIgnoreCollision(int layerA, int layerB) {
    // A number outside the table ignores nothing, in agreement with CollisionMask, which returns
    // all bits for it.
    if (!InRange(layerA) || !InRange(layerB)) return false;
    return (Table().collides[static_cast<size_t>(layerA)] & (1u << layerB)) == 0;
}

void Layers::SetIgnoreCollision(int layerA, int layerB, bool ignore) {
    if (!InRange(layerA) || !InRange(layerB)) {
        Debug::LogError("Layers: a layer outside 0..31 cannot take part in the collision matrix");
        return;
    }
    SetPair(Table(), layerA, layerB, ignore);
    // Raised even when the pair already had this setting; callers who want to spare the world a
    // new filtering compare first, as Physics::IgnoreLayerCollision does.
    ++Version();
}

uint32_t Layers::MatrixVersion() { return Version(); }

uint32_t Layers::CollisionMask(int layer) {
    return InRange(layer) ? Table().collides[static_cast<size_t>(layer)] : 0xFFFFFFFFu;
}

// ---- Loading ----

Result<void> Layers::LoadFromJson(std::string_view text) {
    Result<LayerTable> parsed = Parse(text);
    if (!parsed) {
        Debug::LogError("Layers: the project settings could not be read (" + parsed.error() +
                        "); the current layers stay");
        return Result<void>::Fail(parsed.error());
    }
    // Reached only after a complete parse. Names and matrix are replaced together, so layers named
    // before but absent from the new text lose their names, and pairs ignored at run time collide
    // again unless the text lists them.
    Table() = std::move(parsed).value();
    ++Version();
    return Result<void>::Ok();
}

// Only a file that cannot be opened is handled here; everything else is left to LoadFromJson. An
// empty file therefore fails there as invalid JSON, and each failure is logged once.
Result<void> Layers::LoadFromFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const std::string message = "cannot open " + path.string();
        Debug::LogError("Layers: the project settings could not be read (" + message +
                        "); the current layers stay");
        return Result<void>::Fail(message);
    }
    std::ostringstream text;
    text << in.rdbuf();
    return LoadFromJson(text.str());
}

void Layers::ResetToDefaults() {
    Table() = MakeDefaults();
    // The matrix may have had ignored pairs before the reset, so the simulation has to filter
    // again.
    ++Version();
}

}  // namespace engine
