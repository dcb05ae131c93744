#pragma once
// VideoPlayer: plays a VideoClip, or a video named by URL, into a RenderTexture.
//
// Sections:
//   1. Settings and the URL catalogue
//   2. VideoPlayer
//
// Playback is asynchronous as on a device: Prepare (or Play, which prepares first) resolves
// its source at the player's next frame and raises prepareCompleted, or errorReceived when the
// source cannot be played (no clip, an empty or unknown URL); a failed source never crashes and
// leaves the player stopped. Play raises started when playback begins. Time runs in unscaled
// seconds times playbackSpeed and stands still while the application is paused. Every new
// frame is written into targetTexture (the whole picture in a colour that differs from frame
// to frame), so a test or a screenshot can see that the video moves. At the end of the video
// loopPointReached is raised; a looping player goes on from the start, any other one stops.
//
// Headless nothing is decoded, so a URL plays only when it is known: registered in the
// catalogue (RegisterUrl) with its description, or a local file that exists (a path or a
// file:// URL), which plays as a clip of kLocalFileDescription.
//
// Handlers may stop, replay or destroy the player; the player checks that it still exists
// after raising each event.

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/video/VideoClip.h"

namespace engine {

class RenderTexture;

// ---- 1. Settings and the URL catalogue --------------------------------------------------------

enum class VideoSource { VideoClip, Url };
std::span<const EnumEntry> EnumNamesOf(VideoSource);

enum class VideoAudioOutputMode { None, AudioSource, Direct };
std::span<const EnumEntry> EnumNamesOf(VideoAudioOutputMode);

// ---- 2. VideoPlayer -----------------------------------------------------------------------------

class VideoPlayer : public Component {
public:
    static constexpr VideoDescription kLocalFileDescription{5.0, 30.0, 64, 64};

    VideoSource source = VideoSource::VideoClip;
    std::string url;
    Ref<VideoClip> clip;
    std::shared_ptr<RenderTexture> targetTexture;
    bool playOnAwake = true;
    bool isLooping = false;
    float playbackSpeed = 1.0f;
    VideoAudioOutputMode audioOutputMode = VideoAudioOutputMode::Direct;

    Event<VideoPlayer*> prepareCompleted;
    Event<VideoPlayer*> started;
    Event<VideoPlayer*> loopPointReached;
    Event<VideoPlayer*, std::string> errorReceived;

    VideoPlayer();
    ~VideoPlayer() override;

    void Fields(FieldVisitor& v) override;

    void Prepare();
    // Plays from where it stands (from the start after Stop or at first); prepares first when
    // needed.
    void Play();
    void Pause();
    // Stops and rewinds; the source must be prepared again.
    void Stop();

    // Playing, or asked to play and still preparing.
    bool isPlaying() const { return playing_ || playRequested_; }
    bool isPaused() const { return paused_; }
    bool isPrepared() const { return prepared_; }
    // Seconds into the video.
    double time() const { return time_; }
    void SetTime(double seconds);
    // The frame shown, -1 before the first one.
    long frame() const { return frame_; }
    long frameCount() const { return prepared_ ? description_.frameCount() : 0; }
    double length() const { return prepared_ ? description_.length : 0.0; }
    double frameRate() const { return prepared_ ? description_.frameRate : 0.0; }
    int width() const { return prepared_ ? description_.width : 0; }
    int height() const { return prepared_ ? description_.height : 0; }

    // Moves the player on by `unscaledSeconds` as one frame would (the frame does this).
    void Advance(float unscaledSeconds);

    // The headless catalogue of playable URLs.
    static void RegisterUrl(std::string url, VideoDescription description);
    static void UnregisterUrl(std::string_view url);
    static void ClearUrlsForTests();

    void OnEnabled() override;
    void OnDisabled() override;
    void OnFrame() override;

private:
    // False when this player went away during the preparation's events.
    bool FinishPreparation();
    void ShowFrame(long frame);
    bool ResolveSource(VideoDescription& out, std::string& error) const;

    bool preparing_ = false;
    bool prepared_ = false;
    bool playRequested_ = false;
    bool playing_ = false;
    bool paused_ = false;
    double time_ = 0.0;
    long frame_ = -1;
    VideoDescription description_;
};

}  // namespace engine
