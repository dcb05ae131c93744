#pragma once
// VideoClip: a video's description: length, frame rate and picture size. Headless the engine
// decodes nothing; a VideoPlayer times playback from this description and marks each new
// frame in its target texture.

#include <string>

#include "engine/scene/DataAsset.h"

namespace engine {

struct VideoDescription {
    double length = 0.0;  // seconds
    double frameRate = 30.0;
    int width = 64;
    int height = 64;

    // Whole frames in the video (at least one for a video of any length).
    long frameCount() const;
};

class VideoClip : public DataAsset {
public:
    double length = 0.0;
    double frameRate = 30.0;
    int width = 64;
    int height = 64;

    VideoDescription description() const { return {length, frameRate, width, height}; }
    long frameCount() const { return description().frameCount(); }

    void Fields(FieldVisitor& v) override {
        DataAsset::Fields(v);
        v("length", length);
        v("frameRate", frameRate);
        v("width", width);
        v("height", height);
    }
};

}  // namespace engine
