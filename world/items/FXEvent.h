#pragma once
// FXEvent: a relay that scene callbacks (clip events, editor-bound lists) use to play the
// shared hit and collect effects at a world position.

#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

class FXEvent : public engine::Component {
public:
    void MakeHitParticle(engine::Vector3 position);
    void MakeCollectStartEffect(engine::Vector3 position);
    void MakeCollectEndEffect(engine::Vector3 position);
};
