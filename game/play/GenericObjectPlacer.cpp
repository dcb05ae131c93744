/*
 * Lays a round's copies out on the board in two passes. The first traces every live copy back to
 * its level entry, scales it and sorts it into a size group; the second builds a fresh grid for
 * each group, keeps the free cells and hands them out from the ring outwards. Each finished group
 * pushes the ring out for the next one, so the groups must be handled in order. The blocker bounds
 * gathered before the second pass let most tests in CanPlaceGridCell skip the physics cast, and
 * are trusted only until the layout ends. A placed copy is then tagged with its group and passed
 * to ProcessPlacedPiece.
 */
#include "game/play/GenericObjectPlacer.h"

#include <cmath>
#include <limits>
#include <map>

#include "engine/log/Debug.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Physics.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Application.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/Format.h"
#include "framework/scene/GameUtil.h"
#include "game/core/GameManager.h"
#include "game/play/GenericObject.h"
#include "game/play/GenericObjectGroup.h"
#include "game/content/Level.h"
#include "game/play/MaterialInstanceManager.h"

ENGINE_REGISTER(GenericObjectPlacer, engine::Component);

namespace {

// The scale that gives a copy's largest side the wanted size. A copy that draws nothing has
// no size to measure: it keeps the wanted size as its scale instead of an infinite one.
float ScaleFor(float wanted, float largestSide) {
    // Written as a negated comparison so that a NaN side also takes this branch.
    if (!(largestSide > 1e-6f) || !std::isfinite(largestSide)) return wanted;
    return wanted / largestSide;
}

}  // namespace

void GenericObjectPlacer::PlacePieces(GenericObjectGroup& objectGroup, int levelIndex) {
    PlacePieces(objectGroup, levelIndex, nullptr);
}

// The level's entries and their counts decide the layout; levelIndex only feeds the log line. The
// copies must stand in the order of those entries, because a copy's index is all that ties it to
// its entry.
void GenericObjectPlacer::PlacePieces(GenericObjectGroup& objectGroup, int levelIndex, Level* level) {
    if (!level) level = GameManager::currentLevel();
    if (!level) {
        engine::Debug::LogError("GenericObjectPlacer: no current level to lay out");
        return;
    }
    widenedPlacements = 0;
    const float s0 = GameManager::baseObjectSizeValue();
    engine::Debug::Log(engine::Format("Generating Placements for Level {0}: Found {1} object groups", levelIndex + 1,
                                      static_cast<int>(level->objects.size())));

    // Size groups, keyed by the entry each copy came from, in first-seen order.
    std::vector<int> keyOrder;
    std::map<int, std::vector<GenericObject*>> byKey;
    // The entry is found by running total: with counts 3 and 2, copies 0 to 2 get k = 0 and copies
    // 3 and 4 get k = 1. A copy past the total stays at k = 0. A destroyed copy is skipped but
    // still uses up its index, so the ones after it keep their entry.
    for (int j = 0; j < objectGroup.totalNumObjects(); ++j) {
        GenericObject* copy = objectGroup.spawnedObjects[j].Get();
        if (!copy) continue;
        int k = 0;
        int running = 0;
        for (int e = 0; e < static_cast<int>(level->objects.size()); ++e) {
            running += level->objects[e].number;
            if (running > j) {
                k = e;
                break;
            }
        }
        engine::Transform* t = copy->transform();
        // The rotation is cleared before measuring, since a turned object would report a different
        // bounding box and so get a different scale.
        t->SetLocalRotation(engine::Quaternion::identity());
        const engine::Vector3 bounds = GameUtil::GetObjectBoundingBoxSize(copy->sceneObject());
        const float largest = std::max({bounds.x, bounds.y, bounds.z});
        // With s0 = 0.5 and k = 2 the wanted size is 2, so a copy whose largest side measures 4
        // gets the scale 0.5.
        const float s = ScaleFor(s0 * std::pow(2.0f, static_cast<float>(k)), largest);
        t->SetLocalScale({s, s, s});
        if (!byKey.count(k)) keyOrder.push_back(k);
        byKey[k].push_back(copy);
    }

    // The free-cell casts meet only walls and blockers, which stand still during the layout:
    // gathering their bounds pushes them, and nothing else is pushed until the next step,
    // when the copies join the simulation where they were placed.
    const engine::Physics::QueryBatch queries;
    CollectBlockers();
    // Without an area the grid falls back to 10 by 10; only x and z are read.
    const engine::Vector3 size = area ? area->size() : engine::Vector3(10, 0, 10);
    const engine::Vector3 centre = transform()->position();
    float ring = 0.75f;
    for (int k : keyOrder) {
        // The cell side doubles with each entry, as the objects do, and the spacing factor widens
        // it. A cell wider than the area gives a count of zero, so that group has no candidates
        // and its copies end at the centre.
        const float c = s0 * std::pow(2.0f, static_cast<float>(k)) * GameManager::autoPlacementSpacingValue();
        const int nx = static_cast<int>(std::floor(size.x / c));
        const int nz = static_cast<int>(std::floor(size.z / c));
        candidates_.clear();
        for (int ix = 0; ix < nx; ++ix) {
            for (int iz = 0; iz < nz; ++iz) {
                GridCell cell;
                // Cell centres lie symmetrically about zero: a side of 10 with c = 2 gives -4, -2,
                // 0, 2 and 4.
                cell.position = {c / 2 + c * static_cast<float>(ix) - size.x / 2, 0.0f,
                                 c / 2 + c * static_cast<float>(iz) - size.z / 2};
                cell.size = {c, c};
                cell.distanceFromCenter = engine::Vector3::Distance(centre, cell.position);
                if (CanPlaceGridCell(cell)) candidates_.push_back(cell);
            }
        }
        // Starting from the ring keeps it moving outwards even when no copy of the group gets a
        // cell.
        float lastDistance = ring;
        for (GenericObject* copy : byKey[k]) {
            int best = -1;
            float bestDistance = std::numeric_limits<float>::infinity();
            for (int i = 0; i < static_cast<int>(candidates_.size()); ++i) {
                const float d = candidates_[i].distanceFromCenter;
                // The test is strict on both sides: a cell exactly on the ring is passed over, and
                // of equally near cells the first in grid order wins.
                if (d > ring && d < bestDistance) {
                    best = i;
                    bestDistance = d;
                }
            }
            engine::Vector3 at = centre;
            if (best < 0) {
                // Widened search: any free cell left, nearest to the ring first.
                float bestGap = std::numeric_limits<float>::infinity();
                for (int i = 0; i < static_cast<int>(candidates_.size()); ++i) {
                    const float gap = std::fabs(candidates_[i].distanceFromCenter - ring);
                    if (gap < bestGap) {
                        best = i;
                        bestGap = gap;
                    }
                }
                ++widenedPlacements;
                engine::Debug::LogWarning(engine::Format(
                    "GenericObjectPlacer: no free cell beyond the ring for \"{0}\" (group {1}); {2}",
                    copy->sceneObject()->name, k + 1,
                    best >= 0 ? "placed on the nearest free cell" : "no free cell left, placed at the centre"));
            }
            if (best >= 0) {
                at = candidates_[best].position;
                lastDistance = candidates_[best].distanceFromCenter;
                // Taking the cell out of the list keeps two copies of the group from sharing it.
                candidates_.erase(candidates_.begin() + best);
            }
            GameUtil::PositionObjectOnFloor(copy->sceneObject(), at);
            auto* data = copy->sceneObject()->GetComponent<GenericObjectData>();
            if (!data) data = copy->sceneObject()->AddComponent<GenericObjectData>();
            // Groups count from 1 here. PlayerCharacter::OnConsumeBlock pays this number as the
            // object's value, so changing it changes the income.
            data->group = k + 1;
            ProcessPlacedPiece(copy);
        }
        // The margin is the base size of the next group: with s0 = 1, k = 0 and a last distance of
        // 2, the next ring lies at 4.
        ring = lastDistance + s0 * std::pow(2.0f, static_cast<float>(k + 1));
    }
    // From here on CanPlaceGridCell casts every time, since walls and blockers may have moved by a
    // later call.
    blockersKnown_ = false;
}

int GenericObjectPlacer::BlockerMask() {
    static const int mask = static_cast<int>(engine::Layers::GetMask("Walls", "CollectBlocker"));
    return mask;
}

void GenericObjectPlacer::CollectBlockers() {
    blockerBounds_.clear();
    const int mask = BlockerMask();
    for (engine::Collider* collider : engine::FindObjectsOfType<engine::Collider>()) {
        // Triggers are left out because the cast in CanPlaceGridCell ignores them too; the two
        // filters must agree, or the shortcut would answer differently from the cast.
        if (!collider->IsLive() || collider->isTrigger()) continue;
        const int layer = collider->sceneObject()->layer();
        if ((mask & (1 << layer)) == 0) continue;
        blockerBounds_.push_back(collider->bounds());
    }
    blockersKnown_ = true;
}

bool GenericObjectPlacer::CanPlaceGridCell(const GridCell& cell) const {
    const float h = cell.size.x / 2;
    const int mask = BlockerMask();
    // The cast can only meet what overlaps the volume it sweeps: a cell that no wall or
    // blocker comes near is free without asking the physics (a layout tests thousands).
    if (blockersKnown_) {
        // The box starts 10 above the cell and drops 10, so with h = 0.5 it sweeps y from -0.5 to
        // 10.5. The bounds cover that with 0.01 to spare on each side, so a near touch still goes
        // to the cast.
        const engine::Bounds swept(cell.position + engine::Vector3(0, 5, 0), {2 * h + 0.02f, 10 + 2 * h + 0.02f, 2 * h + 0.02f});
        bool near = false;
        for (const engine::Bounds& b : blockerBounds_) {
            if (b.Intersects(swept)) {
                near = true;
                break;
            }
        }
        if (!near) return true;
    }
    return !engine::Physics::BoxCast(cell.position + engine::Vector3(0, 10, 0), {h, h, h}, engine::Vector3::down(),
                                     engine::Quaternion::identity(), 10.0f, mask,
                                     engine::QueryTriggerInteraction::Ignore);
}

void GenericObjectPlacer::ProcessPlacedPiece(GenericObject* piece) {
    if (!piece) return;
    // Physics comes on before the early return, so copies that keep their own materials get it as
    // well.
    piece->EnablePhysics(true);
    if (!engine::Application::isPlaying() || !piece->useSharedMaterial) return;
    for (engine::MeshRenderer* renderer : piece->sceneObject()->GetComponentsInChildren<engine::MeshRenderer>(true)) {
        std::vector<std::shared_ptr<engine::Material>> materials = renderer->sharedMaterials();
        for (auto& material : materials) {
            // GetMaterial returns a copy it made earlier unchanged, so processing a piece twice
            // does not copy the copy. The edits below reach every object sharing that copy, but
            // not the source material.
            material = MaterialInstanceManager::GetMaterial(material);
            if (!material) continue;
            if (GameManager::useCommonShaderValue()) {
                if (auto common = GameManager::commonShaderValue()) {
                    material->enableInstancing = common->enableInstancing;
                    material->SetShader(common->shader());
                    for (const char* property :
                         {"_Glossiness", "_Metallic", "_Hue", "_Contrast", "_Saturation", "_Brightness"})
                        material->SetFloat(property, common->GetFloat(property));
                }
            }
            material->SetRenderQueue(1990);
        }
        // The list edited above is a local one, so the renderer sees the new materials only once
        // they are set back.
        renderer->SetSharedMaterials(std::move(materials));
    }
}

void GenericObjectPlacer::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("area", area);
}
