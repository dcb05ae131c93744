/*
 * Shows one promoted icon in an image control and swaps it for another on request or click.
 * Displays that load at start enter a shared queue ordered by priority; one of them waits for the
 * service and then starts the load of every queued display. Both the first load and later
 * replacements end in ShowCurrentAd, which waits for the image before making the control visible.
 * A display owns its current icon through ad_, and a waiting routine compares against ad_ to
 * notice that its icon was replaced.
 */
#include "publisher/crosspromo/InteractiveIconsUiSingleDisplay.h"

#include "engine/types/Types.h"
#include "publisher/core/services/Core.h"
#include "publisher/crosspromo/CrossPromoService.h"

ENGINE_REGISTER(Mirelo::CrossPromo::InteractiveIconsUI::InteractiveIconsUiSingleDisplay, engine::Component);

namespace Mirelo::CrossPromo::InteractiveIconsUI {

using InteractiveIcons::InteractiveIcon;

// Waits are named and moved into co_await: g++ 12 destroys a temporary Until whose predicate
// lives on the heap twice, once in the routine's frame and once in the routine's state.

std::multimap<std::int32_t, engine::Ref<InteractiveIconsUiSingleDisplay>> InteractiveIconsUiSingleDisplay::InitQueue;
// Set by the display that starts draining the queue, so displays starting after it just add
// themselves to InitQueue.
bool InteractiveIconsUiSingleDisplay::alreadyStartedInit = false;

void InteractiveIconsUiSingleDisplay::Fields(engine::FieldVisitor& v) {
    v("loadAdAtStart", loadAdAtStart);
    v("priority", priority);
    v("image", image);
    v("canvasGroup", canvasGroup);
}

void InteractiveIconsUiSingleDisplay::OnCreate() {
    service_ = Core::GetService<CrossPromoService>();
    alreadyStartedInit = false;
}

void InteractiveIconsUiSingleDisplay::OnStart() { StartRoutine(Start(this)); }

// Removes this display's queue entries; erase returns the following iterator, which keeps the loop
// valid while it deletes.
void InteractiveIconsUiSingleDisplay::OnDestroyed() {
    for (auto it = InitQueue.begin(); it != InitQueue.end();) {
        it = it->second.Get() == this ? InitQueue.erase(it) : std::next(it);
    }
    Unload();
}

// Hides the control before anything loads. Displays queued with priorities 2, 1, 1 leave the queue
// as the first 1, the second 1, then 2.
engine::Routine InteractiveIconsUiSingleDisplay::Start(engine::Ref<InteractiveIconsUiSingleDisplay> self) {
    self->ChangeVisibility(false);
    if (!self->loadAdAtStart) co_return;
    InitQueue.emplace(self->priority, self);
    if (!alreadyStartedInit) co_await InitDequeue(self);
}

engine::Routine InteractiveIconsUiSingleDisplay::InitDequeue(engine::Ref<InteractiveIconsUiSingleDisplay> self) {
    alreadyStartedInit = true;
    engine::Until available{[self] {
        CrossPromoService* service = self ? self->service_ : nullptr;
        return service && service->IsAdAvailable<InteractiveIcon>();
    }};
    co_await std::move(available);
    while (!InitQueue.empty()) {
        // The entry is copied out and erased before its load starts, so the loop does not depend
        // on an iterator that a change to the queue could invalidate. Displays destroyed meanwhile
        // are skipped.
        engine::Ref<InteractiveIconsUiSingleDisplay> next = InitQueue.begin()->second;
        InitQueue.erase(InitQueue.begin());
        if (next) next->StartRoutine(InitLoadSelf(next));
    }
}

// Looks the service up again if there was none at creation; the result is null when there is no
// service or no icon to give.
std::shared_ptr<InteractiveIcon> InteractiveIconsUiSingleDisplay::TakeAd() {
    if (!service_) service_ = Core::GetService<CrossPromoService>();
    return service_ ? service_->GetAd<InteractiveIcon>() : nullptr;
}

// The caller must have set ad_ to an icon. The wait ends when the image is ready, the icon is
// replaced or the display is gone, and the check after it lets only the first case reach the image
// control.
engine::Routine InteractiveIconsUiSingleDisplay::ShowCurrentAd(engine::Ref<InteractiveIconsUiSingleDisplay> self) {
    std::shared_ptr<InteractiveIcon> ad = self->ad_;
    ad->Show();
    // The frame's own reference keeps the icon; the wait needs only its address.
    InteractiveIcon* const waited = ad.get();
    engine::Until ready{[self, waited] {
        return !self || self->ad_.get() != waited || (waited->iconDisplay() && waited->iconDisplay()->IsReady());
    }};
    co_await std::move(ready);
    if (!self || self->ad_ != ad) co_return;
    if (self->image) self->image->texture = ad->Tex();
    self->ChangeVisibility(true);
}

engine::Routine InteractiveIconsUiSingleDisplay::InitLoadSelf(engine::Ref<InteractiveIconsUiSingleDisplay> self) {
    self->ad_ = self->TakeAd();
    if (!self->ad_) co_return;
    co_await ShowCurrentAd(self);
}

engine::Routine InteractiveIconsUiSingleDisplay::GetNextAd(engine::Ref<InteractiveIconsUiSingleDisplay> self) {
    // The next icon is taken while the old one is still live, so the controller skips the app just
    // shown. If no other icon is offered, the display ends up empty and hidden.
    std::shared_ptr<InteractiveIcon> next = self->TakeAd();
    if (self->ad_) self->ad_->Destroy();
    self->ChangeVisibility(false);
    self->ad_ = std::move(next);
    if (!self->ad_) co_return;
    co_await ShowCurrentAd(self);
}

void InteractiveIconsUiSingleDisplay::OnPointerClick(engine::PointerEventData&) {
    // The click must reach the current icon first, because GetNextAd destroys it.
    if (ad_) ad_->Click();
    StartRoutine(GetNextAd(this));
}

void InteractiveIconsUiSingleDisplay::Show() {
    // The flag is cleared first, since ChangeVisibility would otherwise keep the control hidden.
    forceHide_ = false;
    const bool hasTexture = image && image->texture;
    if (ad_ && ad_->IsVisible() && hasTexture) {
        ChangeVisibility(true);
    } else if (ad_ && ad_->IsVisible()) {
        if (image) image->texture = ad_->Tex();
    } else {
        StartRoutine(GetNextAd(this));
    }
}

// Keeps the icon and leaves running routines alone; a load that finishes later still cannot make
// the control visible, because forceHide_ masks it.
void InteractiveIconsUiSingleDisplay::Hide() {
    forceHide_ = true;
    ChangeVisibility(false);
}

void InteractiveIconsUiSingleDisplay::NextAd() { StartRoutine(GetNextAd(this)); }

void InteractiveIconsUiSingleDisplay::ChangeVisibility(bool visible) {
    isVisible_ = visible && !forceHide_;
    if (canvasGroup) {
        // Alpha and interactable change together, so a transparent control does not accept input
        // through its group.
        canvasGroup->alpha = isVisible_ ? 1.0f : 0.0f;
        canvasGroup->interactable = isVisible_;
    }
    if (visible) {
        Shown.Invoke(*this);
    } else {
        Hidden.Invoke(*this);
    }
}

void InteractiveIconsUiSingleDisplay::Unload() {
    // Routines stop before the icon is destroyed, so none of them resumes on an icon that has been
    // let go.
    StopAllRoutines();
    if (ad_) ad_->Destroy();
    ad_.reset();
}

}  // namespace Mirelo::CrossPromo::InteractiveIconsUI
