#pragma once
// GameUtil: small stateless helpers the whole game leans on.
//
// Sections:
//   1. Input and lifetime (the pointer-over-interface test, safe destruction, editor queries)
//   2. Renderer bounds, floor placement and fixed-size scaling
//   3. Text helpers
//
// Combined bounds: the box of the first renderer found on the object or its active descendants,
// grown to enclose every other such renderer (renderers under inactive objects do not count).
// An object without any renderer has a zero-size box at its own position, so the placement
// helpers leave it where it is and the scaling helpers give an infinite factor, as for any
// other zero-size bounds.

#include <string>
#include <string_view>

#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"

namespace engine {
class Object;
class SceneObject;
}  // namespace engine

class GameUtil {
public:
    // ---- 1. Input and lifetime ----
    // True when the interface's event system reports the pointer over an element, or a first
    // touch that has just begun over one; false without an event system.
    static bool IsPointerOverUI();
    // Destroyed at the end of the frame while the game runs, at once outside play.
    static void SafeDestroy(engine::Object* o);
    // Editor-only queries: always false in the game.
    static bool IsTemplateMode() { return false; }
    static bool IsEditingTemplateInAssetFolder(const engine::SceneObject*) { return false; }
    static bool IsEditingTemplate(const engine::SceneObject*) { return false; }
    // An editor-only debug label; nothing in the game.
    static void GizmoString(std::string_view, engine::Vector3, int = 12, engine::Color = engine::Color()) {}

    // ---- 2. Bounds, placement and scaling ----
    static engine::Bounds GetObjectBoundingBox(const engine::SceneObject* obj);
    static engine::Vector3 GetObjectBoundingBoxSize(const engine::SceneObject* obj);
    // Puts the object so that its bounds rest on `floorPos`: centred above it, bottom at its
    // height.
    static void PositionObjectOnFloor(engine::SceneObject* obj, engine::Vector3 floorPos);
    // Scales uniformly so that the largest side becomes `maxWorldSize` (on a tie for the
    // largest, the z side is the one measured).
    static void SizeObjectToFixedWorldSize(engine::SceneObject* obj, float maxWorldSize);
    // The same choice of side; that side becomes the matching component of `maxWorldSize`.
    static void SizeObjectToFixedWorldSize(engine::SceneObject* obj, engine::Vector3 maxWorldSize);
    static void SizeObjectToFixedWorldSizeXZ(engine::SceneObject* obj, float maxWorldSize);
    static void SizeObjectToFixedWorldSizeX(engine::SceneObject* obj, float maxWorldSize);
    static void SizeObjectToFixedWorldSizeY(engine::SceneObject* obj, float maxWorldSize);
    static void SizeObjectToFixedWorldSizeZ(engine::SceneObject* obj, float maxWorldSize);

    // ---- 3. Text ----
    // The first character upper-cased and the rest lower-cased (current culture); texts of
    // fewer than two characters are returned as they are.
    static std::string CapitlizeFirstLetter(std::string_view text);
    // `text` for 1; otherwise with "'s" after a final "s", else with "s". An empty text stays
    // empty: there is no word to make plural.
    static std::string PluralString(std::string_view text, int number);
    // 1st, 2nd, 3rd, 4th, 11th, 12th, 13th, 21st, ...; 0 and negative numbers get no suffix.
    static std::string Ordinal(int num);
};
