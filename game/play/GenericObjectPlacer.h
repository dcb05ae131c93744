#pragma once
// GenericObjectPlacer: the automatic layout of a level's objects on its board. Every copy is
// scaled by its size group (each group twice the size of the one before), and the groups are
// laid out in rings around the placer: the smallest objects nearest the centre, each larger
// group beyond the farthest object of the one before, each object on the free grid cell
// nearest the centre. A cell is free when a box dropped onto it meets no wall and no blocker.
//
// When a copy finds no free cell beyond its ring, the search widens to every free cell left,
// and, with none left at all, the copy goes to the placer's centre; both are logged. A copy is
// never left off the board, since the round is won only when every copy is swallowed.
//
// Main thread only.

#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Bounds.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Component.h"

class GenericObject;
class GenericObjectGroup;
class Level;

class GenericObjectPlacer : public engine::Component {
public:
    struct GridCell {
        engine::Vector2 size;
        engine::Vector3 position;
        float distanceFromCenter = 0.0f;
    };

    // Its size in x and z bounds the grid (the collider's own size, not its transform's).
    engine::Ref<engine::BoxCollider> area;

    // Lays the group out for the current level.
    void PlacePieces(GenericObjectGroup& objectGroup, int levelIndex);
    // The same for a given level (the current one when null).
    void PlacePieces(GenericObjectGroup& objectGroup, int levelIndex, Level* level);
    // Physics and materials of one placed copy.
    void ProcessPlacedPiece(GenericObject* piece);
    bool CanPlaceGridCell(const GridCell& cell) const;

    void Fields(engine::FieldVisitor& v) override;

    // How many copies the last layout had to place by the widened search (tests, logs).
    int widenedPlacements = 0;

private:
    static int BlockerMask();
    // The bounds of every wall and blocker, gathered once per layout.
    void CollectBlockers();

    std::vector<GridCell> candidates_;
    std::vector<engine::Bounds> blockerBounds_;
    bool blockersKnown_ = false;
};
