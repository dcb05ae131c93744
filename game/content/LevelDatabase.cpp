/*
 * Chooses the level to play from a saved index and moves that index forward as levels are
 * finished. The index may run past the list: At and GetDeterministicRandomNumber fold it back into
 * range. Level lookups go through the scene's database instance, and without one they give null.
 */
#include "game/content/LevelDatabase.h"

#include <cstdint>
#include <cstdlib>

#include "engine/log/Debug.h"
#include "framework/data/Currency.h"
#include "framework/data/BaseScriptableTypeQuantity.h"
#include "framework/persistence/Database.h"
#include "game/core/GameManager.h"
#include "services/ABTestManager.h"

using TavikRemoteConfig::ABTestManager;

ENGINE_REGISTER(IGenericObjectProvider);
ENGINE_REGISTER(LevelDatabase, engine::Component, IGenericObjectProvider);

using Tavik::Core::Database;

// The saved number is returned as it stands, without checking it against the list; an unreadable
// one counts as 0.
int LevelDatabase::currentLevelIndex() {
    auto read = Database::TryRead<std::int32_t>("level", "index", "0");
    if (!read) {
        engine::Debug::LogWarning("LevelDatabase: " + read.error());
        return 0;
    }
    return read.value();
}

void LevelDatabase::SetCurrentLevelIndex(int value) { Database::Write<std::int32_t>("level", "index", value); }

Level* LevelDatabase::At(int position) {
    LevelDatabase* database = instance();
    if (!database || database->list.empty()) {
        engine::Debug::LogError("LevelDatabase: there are no levels");
        return nullptr;
    }
    // The size is made signed first, since mixing a negative position with an unsigned size would
    // turn it into a huge number. With n = 5, position -1 gives (-1 + 5) % 5 = 4 and position 7
    // gives 2.
    const int n = static_cast<int>(database->list.size());
    // A true modulo: a negative position counts from the end.
    const int i = ((position % n) + n) % n;
    return database->list[i].Get();
}

// The same index always gives the same number for a given list length: with 10 levels, 12 gives 2.
// An empty list returns 0 before the modulo could divide by zero.
int LevelDatabase::GetDeterministicRandomNumber(int index) {
    LevelDatabase* database = instance();
    const std::int64_t n = database ? static_cast<std::int64_t>(database->list.size()) : 0;
    if (n == 0) return 0;
    // In 64 bits, so the most negative index has a magnitude too.
    const std::int64_t h = std::llabs(static_cast<std::int64_t>(index));
    return static_cast<int>(h % n);
}

Level* LevelDatabase::currentLevel() {
    LevelDatabase* database = instance();
    const int i = currentLevelIndex();
    const int n = database ? static_cast<int>(database->list.size()) : 0;
    // With 10 levels, indices up to 8 are looked up directly and 9 onwards go through the modulo.
    // An empty list ends in At, which logs and returns null.
    Level* chosen = i < n - 1 ? At(i) : At(GetDeterministicRandomNumber(i));
    // The alternative replaces the chosen level only when the test flag, the level's own flag and
    // a live alternative all agree.
    if (chosen && ABTestManager::USE_EASY_MODE && chosen->hasEasyMode && chosen->alternativeLevel) {
        engine::Debug::Log("** [LEVEL DATABASE]: USING EASY MODE OF CURRENT LEVEL **");
        return chosen->alternativeLevel.Get();
    }
    return chosen;
}

Level* LevelDatabase::nextLevel() {
    const int i = currentLevelIndex();
    // One past the largest index wraps to the list's start instead of overflowing.
    return At(i == INT32_MAX ? 0 : i + 1);
}

// The new index is saved before the three upgrades and the player's money are reset. Any missing
// manager, upgrade or money is skipped, and the index advances regardless.
void LevelDatabase::AdvanceCurrentLevel() {
    const int i = currentLevelIndex();
    SetCurrentLevelIndex(i == INT32_MAX ? i : i + 1);
    if (GameManager* manager = GameManager::instance()) {
        for (Upgrade* upgrade : {manager->speedUpgrade.Get(), manager->timeUpgrade.Get(), manager->sizeUpgrade.Get()})
            if (upgrade) upgrade->ResetLevel(true);
    }
    if (CurrencyQuantity* money = Currency::playerMoney()) money->Set(0, true, false);
}

void LevelDatabase::HideLevels() {
    for (const auto& level : list) {
        if (!level) continue;
        level->sceneObject()->SetActive(false);
        // The environment is switched off separately because OnActivate turns it on independently
        // of the level's own object.
        if (level->environment) level->environment->SetActive(false);
    }
    if (ABEasyLevels) {
        for (std::size_t i = 0; i < ABEasyLevels->childCount(); ++i)
            ABEasyLevels->GetChild(i)->sceneObject()->SetActive(false);
    }
}

IGenericObjectProvider* IGenericObjectProvider::current() { return LevelDatabase::instance(); }

GenericObjectGroup* LevelDatabase::GetSet(int i) {
    if (i < 0 || i >= static_cast<int>(list.size()) || !list[i]) return nullptr;
    // The pointer leads into the level itself, so the caller must not delete it or keep it beyond
    // the level's life.
    return &list[i]->objectGroup;
}

void LevelDatabase::Fields(engine::FieldVisitor& v) {
    BaseComponentTypeDatabase::Fields(v);
    v("ABEasyLevels", ABEasyLevels);
}
