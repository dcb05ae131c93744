#include "game/play/ArrowSearcher.h"

#include <cmath>
#include <vector>

#include "engine/loop/Time.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "game/core/GameEvents.h"
#include "game/play/PlayerCharacter.h"

ENGINE_REGISTER(ArrowSearcher, engine::Component);

void ArrowSearcher::OnStart() {
    engine::SceneObject* self = sceneObject();
    arrow = self->childCount() > 0 ? self->GetChild(0) : nullptr;
    PlayerCharacter::onBlockConsumed.Add(this, [this] { FindNearestPiece(); });
    GameEvents::onEnterGameplay.Add(this, [this] { FindNearestPiece(); });
    GameEvents::onReset.Add(this, [this] { OnReset(); });
}

void ArrowSearcher::OnReset() {
    target = nullptr;
    timeSinceLastObjectCollected = 0.0f;
}

void ArrowSearcher::FindNearestPiece() {
    const engine::Vector3 centre = transform()->position();
    // The sphere grows in steps so that the nearest object of the first sphere that holds any
    // wins, even where a bigger sphere would hold an object whose centre is nearer.
    for (float radius = kFirstRadius; radius < kRadiusLimit; radius += kRadiusStep) {
        const std::vector<engine::Collider*> hits = engine::Physics::OverlapSphere(centre, radius, collectLayer);
        if (hits.empty()) continue;
        engine::Transform* nearest = nullptr;
        float nearestDistance = 0.0f;
        for (engine::Collider* hit : hits) {
            engine::Transform* candidate = hit->transform();
            const float distance = engine::Vector3::Distance(centre, candidate->position());
            if (!nearest || distance < nearestDistance) {
                nearest = candidate;
                nearestDistance = distance;
            }
        }
        target = nearest;
        timeSinceLastObjectCollected = 0.0f;
        return;
    }
}

void ArrowSearcher::OnFrame() { timeSinceLastObjectCollected += engine::Time::deltaTime(); }

void ArrowSearcher::OnLateFrame() {
    if (GameEvents::state != GameEvents::State::PLAYING) timeSinceLastObjectCollected = 0.0f;
    if (engine::Transform* to = target.Get()) {
        const engine::Vector3 toward = to->position() - transform()->position();
        const float heading = std::atan2(toward.x, toward.z) * engine::Mathf::Rad2Deg;
        transform()->SetRotation(engine::Quaternion::Euler(0.0f, heading + 90.0f, 0.0f));
    }
    // Only the time rule decides: the arrow shows after a while without a swallow, however
    // near its target is (minVisibleDistance is kept for the scene but hides nothing).
    if (engine::SceneObject* shown = arrow.Get())
        shown->SetActive(timeSinceLastObjectCollected >= minTimeTillArrowSpawn);
}

void ArrowSearcher::OnDisabled() {
    if (engine::SceneObject* shown = arrow.Get()) shown->SetActive(false);
}

void ArrowSearcher::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("minTimeTillArrowSpawn", minTimeTillArrowSpawn);
    v("timeSinceLastObjectCollected", timeSinceLastObjectCollected);
    v("collectLayer", collectLayer);
    v("minVisibleDistance", minVisibleDistance);
    v("target", target);
}
