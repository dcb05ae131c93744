#pragma once
// InteractiveIconsUiSingleDisplay: one interactive icon in an image control of the game's own
// interface. The displays created together take their first icons one by one, smallest
// priority first (equal priorities in the order they were queued), once an icon is available;
// a click opens the icon's store page and replaces it with the next icon.
//
// Hidden -> Loading (first icon, in priority order) -> Visible -> on click Loading the next
// icon -> Visible; Hide keeps it hidden until Show. Every display's creation resets the shared
// start flag, so displays created with a later scene start a new run of the queue. An icon
// whose image never loads keeps the display waiting and hidden. Main thread only.

#include <cstdint>
#include <map>
#include <memory>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"
#include "engine/scene/Component.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/UIImage.h"
#include "publisher/crosspromo/InteractiveIcon.h"

namespace Mirelo::CrossPromo {
class CrossPromoService;
}

namespace Mirelo::CrossPromo::InteractiveIconsUI {

class InteractiveIconsUiSingleDisplay : public engine::Component, public engine::IPointerClickHandler {
public:
    // ---- settings
    bool loadAdAtStart = true;
    // Smaller values load first.
    std::int32_t priority = 1;
    engine::Ref<engine::UIRawImage> image;
    engine::Ref<engine::CanvasGroup> canvasGroup;

    // The displays waiting for their first icon, smallest priority first; equal priorities
    // keep the order they were queued in.
    static std::multimap<std::int32_t, engine::Ref<InteractiveIconsUiSingleDisplay>> InitQueue;
    static bool alreadyStartedInit;

    engine::Event<InteractiveIconsUiSingleDisplay&> Shown;
    engine::Event<InteractiveIconsUiSingleDisplay&> Hidden;

    bool IsVisible() const { return isVisible_; }
    const std::shared_ptr<InteractiveIcons::InteractiveIcon>& ad() const { return ad_; }

    void Show();
    void Hide();
    void NextAd();
    void ChangeVisibility(bool visible);
    // Stops the display's routines and destroys its icon.
    void Unload();

    void OnPointerClick(engine::PointerEventData& data) override;
    void Fields(engine::FieldVisitor& v) override;
    void OnCreate() override;
    void OnStart() override;
    void OnDestroyed() override;

private:
    static engine::Routine Start(engine::Ref<InteractiveIconsUiSingleDisplay> self);
    static engine::Routine InitDequeue(engine::Ref<InteractiveIconsUiSingleDisplay> self);
    static engine::Routine InitLoadSelf(engine::Ref<InteractiveIconsUiSingleDisplay> self);
    static engine::Routine GetNextAd(engine::Ref<InteractiveIconsUiSingleDisplay> self);
    // Shows the current icon and waits for its image, then puts it into the image control.
    static engine::Routine ShowCurrentAd(engine::Ref<InteractiveIconsUiSingleDisplay> self);
    std::shared_ptr<InteractiveIcons::InteractiveIcon> TakeAd();

    CrossPromoService* service_ = nullptr;
    std::shared_ptr<InteractiveIcons::InteractiveIcon> ad_;
    bool forceHide_ = false;
    bool isVisible_ = false;
};

}  // namespace Mirelo::CrossPromo::InteractiveIconsUI
