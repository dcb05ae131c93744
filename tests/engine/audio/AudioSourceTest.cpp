// AudioSource: silent, but timed like the real thing.

#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/loop/Time.h"
#include "engine/scene/SceneObject.h"
#include "tests/support/EngineFixture.h"

namespace engine {
namespace {

// Runs each test on a single source with a one-second clip. The listener's pause is static state
// shared by all sources, so it is reset both before and after a test and cannot leak into the next
// one.
class AudioSourceTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        AudioListener::ResetForTests();
        source = SceneObject::Create("Speaker")->AddComponent<AudioSource>();
        source->clip = clip.get();
    }
    void TearDown() override { AudioListener::ResetForTests(); }

    // 44100 samples at 44100 Hz make 1 s. The two channels do not change that, because samples are
    // counted per channel.
    std::unique_ptr<AudioClip> clip = AudioClip::Create("collect", 44100, 2, 44100);  // 1 s
    AudioSource* source = nullptr;
};

TEST_F(AudioSourceTest, AClipPlaysForItsLengthAtPitchInUnscaledTime) {
    EXPECT_FLOAT_EQ(clip->length, 1.0f);
    EXPECT_EQ(clip->samples(), 44100);
    source->pitch = 2.0f;
    Time::SetTimeScale(0.25f);  // game time does not slow sound down
    source->Play();
    // Four frames of 0.1 s at pitch 2 move the sound by 0.8 s. If the time scale of 0.25 applied,
    // it would stand at 0.2. The fifth frame brings it to 1.0 and ends it.
    engine.RunFrames(4, 0.1f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.8f, 1e-4f);
    engine.Step(0.1f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->playCount(), 1);
    // The time scale is global, so the test puts it back to 1.
    Time::SetTimeScale(1.0f);
}

TEST_F(AudioSourceTest, LoopingWrapsAndPauseHoldsTheTime) {
    source->loop = true;
    source->Play();
    // 1.3 s on a looping clip of 1 s wraps to 0.3.
    engine.RunFrames(13, 0.1f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.3f, 1e-4f);
    source->Pause();
    EXPECT_FALSE(source->isPlaying());
    engine.RunFrames(5, 0.1f);
    EXPECT_NEAR(source->time(), 0.3f, 1e-4f);
    // The source's own pause is lifted while the listener's is set right after, so the time can be
    // held by the listener alone.
    source->UnPause();
    AudioListener::SetPause(true);  // the listener's pause holds every source
    engine.RunFrames(5, 0.1f);
    EXPECT_NEAR(source->time(), 0.3f, 1e-4f);
    AudioListener::SetPause(false);
    engine.Step(0.1f);
    EXPECT_NEAR(source->time(), 0.4f, 1e-4f);
    // Unlike Pause, Stop also rewinds to 0.
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0.0f);
}

TEST_F(AudioSourceTest, OneShotsOverlapAndKeepTheSourcePlayingUntilTheLastEnds) {
    auto shortClip = AudioClip::CreateWithLength("tick", 0.25f);
    source->PlayOneShot(clip.get());
    engine.RunFrames(5, 0.1f);
    // Starts 0.5 s into the long clip. After 0.3 s more the 0.25 s tick is over while the long one
    // stands at 0.8 s; another 0.2 s ends that too. activeOneShots counts those still sounding,
    // oneShotCount those started.
    source->PlayOneShot(shortClip.get());
    EXPECT_EQ(source->activeOneShots(), 2);
    EXPECT_EQ(source->oneShotCount(), 2);
    EXPECT_EQ(source->lastOneShot(), shortClip.get());
    engine.RunFrames(3, 0.1f);
    EXPECT_EQ(source->activeOneShots(), 1);
    EXPECT_TRUE(source->isPlaying());
    engine.RunFrames(2, 0.1f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0.0f);  // one-shots never move the source's own sound
}

TEST_F(AudioSourceTest, DelayedPlayAndPlayOnAwakeAndAMissingClip) {
    source->PlayDelayed(0.5f);
    // After 0.4 s the 0.5 s delay is still running, and isPlaying stays false while it does. Two
    // more frames take it past the delay.
    engine.RunFrames(4, 0.1f);
    EXPECT_FALSE(source->isPlaying());
    engine.RunFrames(2, 0.1f);
    EXPECT_TRUE(source->isPlaying());

    source->sceneObject()->SetActive(false);  // deactivating stops it
    EXPECT_FALSE(source->isPlaying());
    source->sceneObject()->SetActive(true);  // playOnAwake plays it again
    EXPECT_TRUE(source->isPlaying());

    LogCapture log;
    source->clip = nullptr;
    source->Play();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(log.Count(LogType::Warning, "has no clip"), 1);
}

}  // namespace
}  // namespace engine
