#pragma once
// LevelDatabase: the ordered list of levels. It knows which level is current (a saved index
// that only grows), cycles through the list once the player has passed its end, swaps in an
// easier alternative when the A/B flag asks for it, and advances the index when a level is
// won.
//
// A saved index below 0 (the debug screen can lower it) selects the entry it names counted
// from the end, as a true modulo does, so every index selects a level.
//
// Main thread only.

#include "engine/core/Ref.h"
#include "engine/scene/Transform.h"
#include "framework/data/BaseComponentTypeDatabase.h"
#include "game/content/Level.h"
#include "game/content/IGenericObjectProvider.h"

class LevelDatabase : public Tavik::Core::BaseComponentTypeDatabase<LevelDatabase, Level>, public IGenericObjectProvider {
public:
    // The parent of the easy alternatives, which live outside the list.
    engine::Ref<engine::Transform> ABEasyLevels;

    static int currentLevelIndex();
    static void SetCurrentLevelIndex(int value);
    // Null only when there is no database or its list is empty (logged).
    static Level* currentLevel();
    static Level* nextLevel();
    // The index's position in the list: |index| mod the number of levels (0 with no levels).
    static int GetDeterministicRandomNumber(int index);
    static void AdvanceCurrentLevel();

    void HideLevels();

    // As the object-set provider: one set per level, its editor-laid objectGroup.
    int GetSetCount() const override { return static_cast<int>(list.size()); }
    GenericObjectGroup* GetSet(int i) override;

    void Fields(engine::FieldVisitor& v) override;

private:
    static Level* At(int position);
};
