#pragma once
// UIHoleSizeProgress: the hole's size meter. Every level is divided into about ten growth
// steps: after a tenth of the level's objects plus one, the hole grows a step, the bar starts
// again and the hole rescales. It also gives the hole's size value (with the size upgrade,
// the SIZE skin buff and the A/B multiplier) and the extra multipliers of big levels.
//
// Main thread only.

#include <cstdint>

#include "engine/core/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UIImage.h"

class UIHoleSizeProgress : public engine::Component {
public:
    engine::Ref<engine::UIImage> fill;
    std::int32_t levelProgress = 0;
    std::int32_t chunk = 1;

    static inline engine::Ref<UIHoleSizeProgress> Instance;
    static inline std::int32_t level = 0;
    static constexpr std::int32_t maxLevel = 10;

    void OnCreate() override;
    void OnReset();
    void UpdateProgress(engine::SceneObject* block);

    static float sizeDelta();
    static float scaleMultipler();
    static void SetScaleMultipler(float) {}
    static float speedMultipler();
    static void SetSpeedMultipler(float) {}
    static float scaledFOV();

    void Fields(engine::FieldVisitor& v) override;

private:
    // The chunk of the meter in the scene (1 without one).
    static int CurrentChunk();
};
