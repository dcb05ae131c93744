#include "framework/scene/GameUtil.h"

#include <vector>

#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Application.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/Culture.h"
#include "engine/ui/EventSystem.h"

using engine::Bounds;
using engine::SceneObject;
using engine::Vector3;

// ---- 1. Input and lifetime --------------------------------------------------------------

bool GameUtil::IsPointerOverUI() {
    engine::EventSystem* events = engine::EventSystem::current();
    if (!events) return false;
    if (events->IsPointerOverUI()) return true;
    // A touch counts only in the frame it begins: a finger that pressed a button and then
    // slid into the world is steering the game, not the interface.
    if (engine::Input::touchCount() > 0) {
        engine::Touch touch = engine::Input::GetTouch(0);
        if (touch.phase == engine::TouchPhase::Began && events->IsPointerOverUI(touch.fingerId)) return true;
    }
    return false;
}

void GameUtil::SafeDestroy(engine::Object* o) {
    if (!o) return;
    if (engine::Application::isPlaying())
        engine::Destroy(o);
    else
        engine::DestroyImmediate(o);
}

// ---- 2. Bounds, placement and scaling ---------------------------------------------------

namespace {

// Which sides a scaling operation measures.
enum class Axes { All, XZ, X, Y, Z };

// The combined bounds, or a zero-size box at the object when it has no renderer.
Bounds CombinedBounds(const SceneObject* obj) {
    std::vector<engine::Renderer*> renderers = obj->GetComponentsInChildren<engine::Renderer>(false);
    if (renderers.empty()) return Bounds(obj->transform()->position(), Vector3());
    Bounds combined = renderers.front()->bounds();
    for (std::size_t i = 1; i < renderers.size(); ++i) combined.Encapsulate(renderers[i]->bounds());
    return combined;
}

// The side that the number-sized operations measure: x when strictly largest, else y when
// strictly largest, else z.
int LargestSide(Vector3 s) {
    if (s.x > s.y && s.x > s.z) return 0;
    if (s.y > s.x && s.y > s.z) return 1;
    return 2;
}

void MultiplyScale(SceneObject* obj, float factor) {
    engine::Transform* t = obj->transform();
    t->SetLocalScale(t->localScale() * factor);
}

void SizeAlong(SceneObject* obj, float maxWorldSize, Axes axes) {
    if (!obj) return;
    Vector3 s = CombinedBounds(obj).size();
    float divisor = s.z;
    switch (axes) {
        case Axes::All: divisor = s[LargestSide(s)]; break;
        case Axes::XZ: divisor = s.x > s.z ? s.x : s.z; break;
        case Axes::X: divisor = s.x; break;
        case Axes::Y: divisor = s.y; break;
        case Axes::Z: divisor = s.z; break;
    }
    MultiplyScale(obj, maxWorldSize / divisor);
}

}  // namespace

Bounds GameUtil::GetObjectBoundingBox(const SceneObject* obj) { return obj ? CombinedBounds(obj) : Bounds(); }

Vector3 GameUtil::GetObjectBoundingBoxSize(const SceneObject* obj) { return GetObjectBoundingBox(obj).size(); }

void GameUtil::PositionObjectOnFloor(SceneObject* obj, Vector3 floorPos) {
    if (!obj) return;
    engine::Transform* t = obj->transform();
    t->SetPosition(floorPos);
    Bounds b = CombinedBounds(obj);
    t->SetPosition(floorPos - (b.center - floorPos) + Vector3::up() * b.extents.y);
}

void GameUtil::SizeObjectToFixedWorldSize(SceneObject* obj, float maxWorldSize) {
    SizeAlong(obj, maxWorldSize, Axes::All);
}

void GameUtil::SizeObjectToFixedWorldSize(SceneObject* obj, Vector3 maxWorldSize) {
    if (!obj) return;
    Vector3 s = CombinedBounds(obj).size();
    int side = LargestSide(s);
    MultiplyScale(obj, maxWorldSize[side] / s[side]);
}

void GameUtil::SizeObjectToFixedWorldSizeXZ(SceneObject* obj, float maxWorldSize) {
    SizeAlong(obj, maxWorldSize, Axes::XZ);
}
void GameUtil::SizeObjectToFixedWorldSizeX(SceneObject* obj, float maxWorldSize) {
    SizeAlong(obj, maxWorldSize, Axes::X);
}
void GameUtil::SizeObjectToFixedWorldSizeY(SceneObject* obj, float maxWorldSize) {
    SizeAlong(obj, maxWorldSize, Axes::Y);
}
void GameUtil::SizeObjectToFixedWorldSizeZ(SceneObject* obj, float maxWorldSize) {
    SizeAlong(obj, maxWorldSize, Axes::Z);
}

// ---- 3. Text ----------------------------------------------------------------------------

namespace {

// Bytes of the UTF-8 character that starts at `text[0]` (1 for a stray continuation byte,
// so malformed text is still split somewhere sensible).
std::size_t FirstCharacterBytes(std::string_view text) {
    unsigned char lead = static_cast<unsigned char>(text[0]);
    std::size_t n = 1;
    if (lead >= 0xF0)
        n = 4;
    else if (lead >= 0xE0)
        n = 3;
    else if (lead >= 0xC0)
        n = 2;
    return n <= text.size() ? n : text.size();
}

}  // namespace

std::string GameUtil::CapitlizeFirstLetter(std::string_view text) {
    if (text.empty()) return std::string();
    std::size_t first = FirstCharacterBytes(text);
    // Fewer than two characters: nothing follows the first one.
    if (first >= text.size()) return std::string(text);
    const engine::Culture& culture = engine::Culture::Current();
    return culture.ToUpper(text.substr(0, first)) + culture.ToLower(text.substr(first));
}

std::string GameUtil::PluralString(std::string_view text, int number) {
    if (number == 1 || text.empty()) return std::string(text);
    return std::string(text) + (text.back() == 's' ? "'s" : "s");
}

std::string GameUtil::Ordinal(int num) {
    std::string digits = std::to_string(num);
    if (num <= 0) return digits;
    int lastTwo = num % 100;
    if (lastTwo == 11 || lastTwo == 12 || lastTwo == 13) return digits + "th";
    switch (num % 10) {
        case 1: return digits + "st";
        case 2: return digits + "nd";
        case 3: return digits + "rd";
        default: return digits + "th";
    }
}
