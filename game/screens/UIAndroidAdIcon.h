#pragma once
// UIAndroidAdIcon: the review-mode marker. Its target is hidden at start; once the remote
// configuration is ready the marker's own object shows exactly while the game runs in review
// mode, and follows the SDK manager's reading of review mode when that comes later. Nothing of
// it shows on an iPhone build.

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

class UIAndroidAdIcon : public engine::Component {
public:
    engine::Ref<engine::SceneObject> target;

    void OnStart() override;
    void OnDestroyed() override;
    void Fields(engine::FieldVisitor& v) override;

private:
    void ShowReviewMode();
    engine::Subscription fetched_;
    engine::Subscription decided_;
};
