/*
 * Plays a one-shot clip by id through the scene's manager, choosing evenly among the entries that
 * share the id.
 */
#include "game/core/SoundManager.h"

#include "engine/math/Random.h"
#include "framework/ui/BaseUISettingsScreen.h"

ENGINE_REGISTER(SoundManager, engine::Component);

void SoundManager::PlaySound(std::string_view id) {
    ++requestCount;
    if (!Tavik::UI::BaseUISettingsScreen::soundEnabled()) return;
    SoundManager* manager = instance();
    if (!manager) return;
    int matches = 0;
    for (const Sound& s : manager->sounds)
        if (s.id == id) ++matches;
    if (matches == 0) return;
    // The same uniform pick as a random item of the matching entries, without building a list.
    int pick = engine::Random::Range(0, matches);
    // Counts the pick down over the matches: with three matches and a pick of 1, the first lowers
    // it to 0 and the second plays. An entry without a clip plays nothing, and no other is tried.
    for (const Sound& s : manager->sounds) {
        if (s.id != id) continue;
        if (pick-- == 0) {
            if (manager->source && s.sound) manager->source->PlayOneShot(s.sound.Get());
            return;
        }
    }
}

void SoundManager::Fields(engine::FieldVisitor& v) {
    SafeInstancedComponent::Fields(v);
    v("sounds", sounds);
    v("source", source);
}
