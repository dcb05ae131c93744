// VideoPlayer: preparation, timed frames into the target texture, the end of the video.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/video/VideoPlayer.h"
#include "tests/support/EngineFixture.h"

namespace engine {
namespace {

// Plays a synthetic clip of ten frames, steps the engine by hand and compares the callbacks that
// arrive with an expected list. The fixture writes four kinds of player event into one journal of
// strings, so their order is checked as well as their number. A test starts the player, steps a
// fixed number of frames, then takes the journal and reads the player's state. Preparation happens
// inside a step, so right after Play() the player counts as playing but not yet as prepared.
class VideoPlayerTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        clip->name = "Creative";
        clip->length = 1.0;
        clip->frameRate = 10.0;
        player = SceneObject::Create("Screen")->AddComponent<VideoPlayer>();
        // The player is made idle before it gets its clip, so the first event in the journal comes
        // from the test's own Play() or Prepare().
        player->playOnAwake = false;
        player->Stop();
        player->clip = clip.get();
        player->targetTexture = target;
        player->prepareCompleted.Add([this](VideoPlayer*) { events.push_back("prepared"); });
        player->started.Add([this](VideoPlayer*) { events.push_back("started"); });
        // frame() is read while the event is being raised, so the entry holds the frame shown at
        // the end: 9, the last of frames 0 to 9.
        player->loopPointReached.Add([this](VideoPlayer* p) { events.push_back("end at frame " + std::to_string(p->frame())); });
        player->errorReceived.Add([this](VideoPlayer*, std::string message) { events.push_back("error: " + message); });
    }
    // Registered URLs are static state and outlive the player. Without this, a URL registered by
    // one test would still open in the next.
    void TearDown() override { VideoPlayer::ClearUrlsForTests(); }
    std::vector<std::string> Take() { return std::exchange(events, {}); }

    // The player is given a raw pointer to this clip, so the fixture has to keep it alive while
    // the player may use it.
    std::unique_ptr<VideoClip> clip = std::make_unique<VideoClip>();
    std::shared_ptr<RenderTexture> target = std::make_shared<RenderTexture>(4, 4, 0);
    VideoPlayer* player = nullptr;
    std::vector<std::string> events;
};

TEST_F(VideoPlayerTest, PlaysFramesIntoTheTargetAndStopsAtTheEnd) {
    player->Play();
    EXPECT_TRUE(player->isPlaying());
    EXPECT_FALSE(player->isPrepared());
    engine.Step(0.1f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"prepared", "started"}));
    EXPECT_EQ(player->frame(), 0);
    EXPECT_EQ(player->frameCount(), 10);
    const Color32 first = target->GetPixel(2, 2);
    EXPECT_EQ(first.a, 255);

    // The step that prepared the clip showed frame 0 without advancing, so three more steps of 0.1
    // s at 10 frames a second land on frame 3.
    engine.RunFrames(3, 0.1f);
    EXPECT_EQ(player->frame(), 3);
    const Color32 later = target->GetPixel(2, 2);
    EXPECT_FALSE(later.r == first.r && later.g == first.g && later.b == first.b);

    // 3 + 7 steps make 1.0 s, the clip's whole length.
    engine.RunFrames(7, 0.1f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"end at frame 9"}));
    EXPECT_FALSE(player->isPlaying());
    engine.RunFrames(5, 0.1f);
    EXPECT_TRUE(Take().empty());
}

TEST_F(VideoPlayerTest, ALoopingPlayerReportsEveryLoopAndGoesOn) {
    player->isLooping = true;
    player->Play();
    // One step prepares, then 25 steps play 2.5 s: two full passes of 1 s and half of a third,
    // hence the time of 0.5 below.
    engine.RunFrames(1 + 25, 0.1f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"prepared", "started", "end at frame 9", "end at frame 9"}));
    EXPECT_TRUE(player->isPlaying());
    EXPECT_NEAR(player->time(), 0.5, 1e-4);
    player->Pause();
    engine.RunFrames(5, 0.1f);
    EXPECT_NEAR(player->time(), 0.5, 1e-4);
    player->Stop();
    EXPECT_FALSE(player->isPrepared());
    EXPECT_EQ(player->frame(), -1);
}

TEST_F(VideoPlayerTest, AnUnknownOrMissingSourceRaisesAnErrorInsteadOfPlaying) {
    LogCapture log;
    player->source = VideoSource::Url;
    player->url = "https://cdn.invalid/ad.mp4";
    player->Play();
    engine.Step(0.1f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"error: cannot open the video at 'https://cdn.invalid/ad.mp4'"}));
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->isPrepared());

    VideoPlayer::RegisterUrl(player->url, VideoDescription{0.5, 10.0, 8, 8});
    player->Prepare();
    engine.Step(0.1f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"prepared"}));
    EXPECT_EQ(player->width(), 8);
    EXPECT_FALSE(player->isPlaying());

    player->source = VideoSource::VideoClip;
    player->clip = nullptr;
    // Stop() drops the preparation made from the URL, so the next Play() has to open the source
    // again and meets the null clip.
    player->Stop();
    player->Play();
    engine.Step(0.1f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"error: no video clip is set"}));
}

TEST_F(VideoPlayerTest, AHandlerMayDestroyThePlayer) {
    player->loopPointReached.Add([](VideoPlayer* p) { DestroyImmediate(p->sceneObject()); });
    player->Play();
    // The raw player pointer dangles once the handler has run, so the outcome is read through a
    // Ref taken beforehand. Of the 12 steps one prepares, ten play to the end and one runs after
    // the destruction.
    Ref<VideoPlayer> handle(player);
    engine.RunFrames(12, 0.1f);
    EXPECT_FALSE(handle);
}

}  // namespace
}  // namespace engine
