/*
 * Manages a set of object copies as one pile that can be shown, moved, scaled, dropped with
 * physics or flown to a point. The constructor makes the copies inactive, and from then on the
 * active flag is the group's only record of which pieces are showing; the counts and the flight
 * animation read it. Entries are references that may have gone null, so they are tested before
 * use. The staged effects run on timers after the call returns, and those timers hold the objects'
 * references, not the group.
 */
#include "game/play/GenericObjectGroup.h"

#include <algorithm>
#include <memory>

#include "engine/log/Debug.h"
#include "engine/math/Mathf.h"
#include "engine/math/Random.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/Format.h"
#include "framework/runtime/SimpleAnimation.h"
#include "framework/runtime/SimpleTimer.h"
#include "framework/scene/GameUtil.h"
#include "game/play/GenericObject.h"

using Tavik::Core::SimpleAnimation;
using Tavik::Core::SimpleTimer;

namespace {

void SetDrag(const engine::Ref<GenericObject>& object, float drag) {
    if (object && object->body) object->body->SetDrag(drag);
}

void StartPhysics(GenericObject* object) {
    object->sceneObject()->SetActive(true);
    object->EnablePhysics(true);
}

}  // namespace

void GenericObjectGroup::Fields(engine::FieldVisitor& v) { v("spawnedObjects", spawnedObjects); }

GenericObjectGroup::GenericObjectGroup(const std::vector<GenericObject*>& objects, engine::Transform* parent) {
    spawnedObjects.reserve(objects.size());
    for (GenericObject* original : objects) {
        // Null originals are skipped, so indices can differ from the input: A, null, B leaves B at
        // index 1.
        if (!original) continue;
        GenericObject* copy = engine::Instantiate(original, parent, /*worldPositionStays=*/false);
        if (!copy) continue;
        // A new group therefore counts 0 until something is shown.
        copy->sceneObject()->SetActive(false);
        spawnedObjects.emplace_back(copy);
    }
}

// Counts the copies that are active now, by walking the list at each call; nothing is cached.
int GenericObjectGroup::numCollectedObjects() const {
    int n = 0;
    for (const auto& o : spawnedObjects)
        if (o && o->sceneObject()->activeSelf()) ++n;
    return n;
}

float GenericObjectGroup::numCollectedObjectsDt() const {
    // An empty group gives 0 and avoids dividing by zero; otherwise 3 active of 12 give 0.25.
    if (totalNumObjects() == 0) return 0.0f;
    return std::clamp(static_cast<float>(numCollectedObjects()) / static_cast<float>(totalNumObjects()), 0.0f, 1.0f);
}

std::vector<GenericObject*> GenericObjectGroup::visibleObjects() const {
    std::vector<GenericObject*> out;
    for (const auto& o : spawnedObjects)
        if (o && o->sceneObject()->activeSelf()) out.push_back(o.Get());
    return out;
}

void GenericObjectGroup::SetVisible(bool visible) {
    for (const auto& o : spawnedObjects)
        if (o) o->sceneObject()->SetActive(visible);
}

// Shows the first numPieces entries and hides the rest: 3 shows indices 0 to 2, and 0 or less
// hides the whole group. An int argument picks this overload, so SetVisible(1) shows one piece
// while SetVisible(true) shows the group.
void GenericObjectGroup::SetVisible(int numPieces) {
    for (int i = 0; i < totalNumObjects(); ++i)
        if (spawnedObjects[i]) spawnedObjects[i]->sceneObject()->SetActive(i < numPieces);
}

void GenericObjectGroup::InvertVisibility() {
    for (const auto& o : spawnedObjects)
        if (o) o->sceneObject()->SetActive(!o->sceneObject()->activeSelf());
}

void GenericObjectGroup::DeleteObjects() {
    // The list is not emptied, so it keeps its length and the later null tests matter.
    for (const auto& o : spawnedObjects)
        if (o) GameUtil::SafeDestroy(o->sceneObject());
}

void GenericObjectGroup::MoveObjects(engine::Transform* parent) {
    for (const auto& o : spawnedObjects)
        if (o) o->Move(parent);
}

void GenericObjectGroup::SetObjectsScale(float scale) {
    for (const auto& o : spawnedObjects)
        if (o) o->transform()->SetLocalScale({scale, scale, scale});
}

void GenericObjectGroup::EnablePhysics(bool on) {
    for (const auto& o : spawnedObjects) {
        if (!o || !o->body) continue;
        // Old motion is cleared on both switching on and switching off, so a released piece starts
        // from rest.
        o->body->SetVelocity(engine::Vector3::zero());
        o->body->SetAngularVelocity(engine::Vector3::zero());
        o->body->SetIsKinematic(!on);
    }
}

void GenericObjectGroup::MoveObjectsIntoArea(engine::Vector3 position, float radius) {
    // Each piece draws its own random point, in world space, no farther than radius from position.
    for (const auto& o : spawnedObjects)
        if (o) o->transform()->SetPosition(position + engine::Random::insideUnitSphere() * radius);
}

void GenericObjectGroup::AddForceToAllObjects(engine::Vector3 force, engine::ForceMode mode) {
    for (const auto& o : spawnedObjects)
        if (o && o->body) o->body->AddForce(force, mode);
}

// Releases the whole group at once with its drag unchanged, and hands back the released pieces so
// that the caller can act on them.
std::vector<GenericObject*> GenericObjectGroup::BreakIntoPhysicsPieces() {
    std::vector<GenericObject*> out;
    for (const auto& o : spawnedObjects) {
        if (!o) continue;
        StartPhysics(o.Get());
        out.push_back(o.Get());
    }
    return out;
}

// Releases the pieces from startPiece up to but not including endPiece; an endPiece of 0 or less
// means to the end. With 10 pieces, 2 and 5 release indices 2, 3 and 4, while 2 and 50 release 2
// to 9. Without atPosition the pieces fall from where they are.
void GenericObjectGroup::BreakIntoPhysics(int startPiece, int endPiece, const engine::Vector3* atPosition) {
    const int end = endPiece <= 0 ? totalNumObjects() : std::min(endPiece, totalNumObjects());
    std::vector<engine::Ref<GenericObject>> pieces;
    for (int i = std::max(0, startPiece); i < end; ++i) {
        const auto& o = spawnedObjects[i];
        if (!o) continue;
        o->sceneObject()->SetActive(true);
        if (atPosition) o->transform()->SetPosition(*atPosition);
        // Set before physics goes on, so the high drag slows the piece from its first moving step;
        // the timer below lifts it a quarter of a second later.
        SetDrag(o, 10.0f);
        o->EnablePhysics(true);
        pieces.push_back(o);
    }
    // The references are captured by value because the local list is gone when the timer fires;
    // SetDrag skips a piece destroyed meanwhile.
    SimpleTimer::Create(0.25f, [pieces] {
        for (const auto& o : pieces) SetDrag(o, 0.0f);
    });
}

// Releases the pieces one after another. With 4 pieces and a delay of 0.1 they start at 0, 0.1,
// 0.2 and 0.3 seconds, each loses its drag 0.25 seconds after its start, and the callback comes at
// 0.4, one delay after the last start and before the last drag is lifted.
void GenericObjectGroup::BreakIntoPhysicsDelayed(float delayBetweenPieces, std::function<void()> callback) {
    for (const auto& o : spawnedObjects) SetDrag(o, 100.0f);
    for (int i = 0; i < totalNumObjects(); ++i) {
        engine::Ref<GenericObject> o = spawnedObjects[i];
        const float at = static_cast<float>(i) * delayBetweenPieces;
        SimpleTimer::Create(at, [o] {
            if (o) StartPhysics(o.Get());
        });
        SimpleTimer::Create(at + 0.25f, [o] { SetDrag(o, 0.0f); });
    }
    SimpleTimer::Create(static_cast<float>(totalNumObjects()) * delayBetweenPieces, std::move(callback));
}

// Flies the pieces that are active at the time of the call to target, each starting
// delayBetweenObjects after the one before. Pieces shown later do not join. With none active no
// timer is made, so neither callback runs.
void GenericObjectGroup::AnimateObjectsToLocation(engine::Vector3 target, float time, float delayBetweenObjects,
                                                  float height, std::function<void(float)> progressCallback,
                                                  std::function<void()> callback) {
    std::vector<GenericObject*> visible = visibleObjects();
    engine::Debug::Log(engine::Format("Animating {0} objects", static_cast<int>(visible.size())));
    // Shared by the landing callbacks, which run after this function has returned; a local int
    // would be gone by then.
    auto finished = std::make_shared<int>(0);
    const int count = static_cast<int>(visible.size());
    for (int i = 0; i < count; ++i) {
        // A reference replaces the raw pointer because the piece may be destroyed before its timer
        // fires.
        engine::Ref<GenericObject> o = visible[i];
        // The flights take equal time, so with a positive delay the highest index lands last and
        // can signal the end.
        const bool last = i == count - 1;
        SimpleTimer::Create(static_cast<float>(i) * delayBetweenObjects,
                            [o, target, time, height, finished, count, last, progressCallback, callback] {
                                if (!o) return;
                                SimpleAnimation::AnimatePositionHeightCurve(
                                    time, o->transform(), target, height,
                                    [finished, count, last, progressCallback, callback] {
                                        ++*finished;
                                        if (progressCallback) {
                                            // One object alone counts as done at once.
                                            const float span = static_cast<float>(std::max(1, count - 1));
                                            // The divisor is one less than the count: with 5
                                            // pieces the landings report 0.25, 0.5, 0.75, 1 and
                                            // again 1, the last clamped from 1.25.
                                            progressCallback(engine::Mathf::Clamp01(static_cast<float>(*finished) / span));
                                        }
                                        // Comes after the progress report, so the final progress
                                        // is delivered before the end is announced.
                                        if (last && callback) callback();
                                    },
                                    SimpleAnimation::TimeStep::SMOOTH);
                            });
    }
}
