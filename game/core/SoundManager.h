#pragma once
// SoundManager: one-shot sounds by id ("collect", "upgrade", "complete", "revive",
// "youWin3"). Several clips may share an id; one of them is picked at random each time. The
// player's sound setting silences everything.
//
// Main thread only.

#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Ref.h"
#include "framework/runtime/SafeInstancedComponent.h"

class SoundManager : public Tavik::Core::SafeInstancedComponent<SoundManager> {
public:
    struct Sound {
        std::string id;
        engine::Ref<engine::AudioClip> sound;
        void Fields(engine::FieldVisitor& v) {
            v("id", id);
            v("sound", sound);
        }
    };

    std::vector<Sound> sounds;
    engine::Ref<engine::AudioSource> source;

    static void PlaySound(std::string_view id);

    // Sounds asked for by id (played or not), for the host's report and tests.
    static inline int requestCount = 0;

    void Fields(engine::FieldVisitor& v) override;
};
