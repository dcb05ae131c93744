#pragma once
// FTUEPrompt: a hint object shown once per install, `showAfterSeconds` after the component
// first started, hidden again `hideAfterSeconds` later. The waiting time left is kept across
// runs ("onboardedTime." + ID, never below 0), so a player who leaves early waits only the rest
// next time; "onboarded." + ID is 1 once the hint was shown. The wait and the time measured
// at the end are both real time, so a slowed or paused game does not skew what is kept.

#include <string>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/types/Fields.h"

namespace engine {
class SceneObject;
}

class FTUEPrompt : public engine::Component {
public:
    std::string ID;
    float showAfterSeconds = 0.0f;
    float hideAfterSeconds = 0.0f;
    engine::Ref<engine::SceneObject> prompt;
    float timeStart = 0.0f;

    bool isShown() const;
    float timeLeft() const;

    void Show();
    void Hide();

    void OnCreate() override;
    void OnStart() override;
    void OnDestroyed() override;
    void Fields(engine::FieldVisitor& v) override;

private:
    bool waiting_ = false;
};
