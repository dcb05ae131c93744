/*
 * Fills the icon elements of a layout document with a batch of cross-promotion icons and shows or
 * hides them together. Enabling collects and sizes the elements; PrepareAds waits for the service,
 * requests the icons and stores their displays; ShowWhenReady waits for the images and copies the
 * textures into the elements. The lists of elements, displays and click tokens share one index, so
 * slot i in one belongs to slot i in the others. The overlay owns its icons through shared
 * pointers, while displays are raw pointers that must be cleared when those icons go.
 */
#include "publisher/crosspromo/InteractiveIconsUiOverlay.h"

#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "publisher/core/services/Core.h"
#include "publisher/crosspromo/CrossPromoService.h"
#include "publisher/crosspromo/SafeArea.h"

ENGINE_REGISTER(Mirelo::CrossPromo::InteractiveIconsUI::InteractiveIconsUiOverlay, engine::Component);

namespace Mirelo::CrossPromo::InteractiveIconsUI {

using InteractiveIcons::InteractiveIcon;

// Waits are named and moved into co_await: g++ 12 destroys a temporary Until whose predicate
// lives on the heap twice, once in the routine's frame and once in the routine's state.

InteractiveIconsUiOverlay* InteractiveIconsUiOverlay::Instance = nullptr;
engine::Event<> InteractiveIconsUiOverlay::Init;

// iconCount is not visited because OnEnabled derives it from the document.
void InteractiveIconsUiOverlay::Fields(engine::FieldVisitor& v) {
    v("showIconsOnStart", showIconsOnStart);
    v("overrideIconSizeInLayout", overrideIconSizeInLayout);
    v("iconSizeInMm", iconSizeInMm);
    v("iconLayoutDocument", iconLayoutDocument);
}

void InteractiveIconsUiOverlay::OnCreate() {
    Instance = this;
    service_ = Core::GetService<CrossPromoService>();
}

// Without a document it returns early and the element list stays as it was. Icons held from an
// earlier enable are kept and go through the image wait again, since everything is hidden here
// first.
void InteractiveIconsUiOverlay::OnEnabled() {
    document_ = iconLayoutDocument ? iconLayoutDocument : engine::Ref<engine::UIElementTree>(GetComponent<engine::UIElementTree>());
    if (!document_) return;
    referenceDpi_ = document_->referenceDpi;
    icons_ = document_->QueryByClass(IconClassname);
    iconCount = static_cast<std::int32_t>(icons_.size());
    // Existing displays survive a second enable, because ads_ still holds the icons they belong
    // to.
    if (displays_.empty()) displays_.assign(icons_.size(), nullptr);
    clickTokens_.resize(icons_.size());
    if (overrideIconSizeInLayout) {
        // Millimetres become inches and then reference pixels: at 96 dots per inch, 15 mm gives 96
        // * 15 / 25.4, about 56.7 pixels.
        const float pixels = referenceDpi_ * iconSizeInMm / MmInInch;
        for (engine::UIElement* icon : icons_) {
            icon->style.width = pixels;
            icon->style.height = pixels;
        }
    }
    for (engine::UIElement* area : document_->root().QueryByType(SafeArea::TypeName)) {
        // Safe areas are containers; ignoring them in picking keeps them from taking pointer input
        // themselves.
        area->pickingMode = engine::PickingMode::Ignore;
    }
    ToggleVisibility(false);
    Init.Invoke();
    if (!ads_.empty()) ShowWhenReady();
}

void InteractiveIconsUiOverlay::OnStart() {
    if (showIconsOnStart && ads_.empty()) StartRoutine(PrepareAds(this));
}

void InteractiveIconsUiOverlay::OnDestroyed() {
    ForgetAds();
    // A newer overlay may have taken Instance over already, and its pointer must survive this
    // one's destruction.
    if (Instance == this) Instance = nullptr;
}

engine::Routine InteractiveIconsUiOverlay::PrepareAds(engine::Ref<InteractiveIconsUiOverlay> self) {
    self->service_ = Core::GetService<CrossPromoService>();
    // The predicate holds a Ref and tests it on each poll, since the overlay can be destroyed
    // during the wait.
    engine::Until available{[self] {
        CrossPromoService* service = self ? self->service_ : nullptr;
        return service && service->IsAdAvailable<InteractiveIcon>();
    }};
    co_await std::move(available);
    if (!self) co_return;
    self->ads_ = self->service_->GetAdsInBulk<InteractiveIcon>(static_cast<std::size_t>(self->iconCount));
    self->displays_.assign(self->icons_.size(), nullptr);
    // The shorter list sets the limit: with four elements and three icons, slot 3 keeps its null
    // display.
    for (std::size_t i = 0; i < self->ads_.size() && i < self->displays_.size(); ++i) {
        const auto& ad = self->ads_[i];
        if (!ad) continue;
        ad->Show();
        // The display has to be in its slot before the click is registered, because
        // RegisterClickForId finds the element by searching displays_ for the icon's id.
        self->displays_[i] = ad->iconDisplay();
        self->RegisterClickForId(ad);
    }
    self->ShowWhenReady();
}

// Empty slots count as ready, so a partly filled overlay can still appear; with no displays at all
// the result is true.
bool InteractiveIconsUiOverlay::AllDisplaysReady() const {
    for (const IconDisplay* display : displays_) {
        if (display && !display->IsReady()) return false;
    }
    return true;
}

engine::Routine InteractiveIconsUiOverlay::WhenReady(engine::Ref<InteractiveIconsUiOverlay> self,
                                                     std::function<void()> callback) {
    co_await engine::NextFrame{};
    // Destruction of the overlay also ends the wait, and the check after it then skips the
    // callback.
    engine::Until ready{[self] { return !self || self->AllDisplaysReady(); }};
    co_await std::move(ready);
    if (self && callback) callback();
}

void InteractiveIconsUiOverlay::ShowWhenReady() {
    engine::Ref<InteractiveIconsUiOverlay> self(this);
    StartRoutine(WhenReady(self, [self] {
        bool anyImage = false;
        for (std::size_t i = 0; i < self->icons_.size(); ++i) {
            if (i < self->displays_.size() && self->displays_[i]) {
                self->icons_[i]->style.backgroundImage = self->displays_[i]->Tex();
            }
            // A background already on the element counts too, even when its slot has no display.
            // If no element has an image, the overlay stays hidden.
            anyImage = anyImage || self->icons_[i]->style.backgroundImage != nullptr;
        }
        self->ToggleVisibility(anyImage);
    }));
}

// With icons in hand this waits for their images and then makes the overlay visible; after
// UnloadAll the list is empty, so a new batch is requested instead.
void InteractiveIconsUiOverlay::ShowAll() {
    if (ads_.empty()) {
        StartRoutine(PrepareAds(this));
        return;
    }
    engine::Ref<InteractiveIconsUiOverlay> self(this);
    StartRoutine(WhenReady(self, [self] { self->ToggleVisibility(true); }));
}

void InteractiveIconsUiOverlay::HideAll() { ToggleVisibility(false); }

void InteractiveIconsUiOverlay::UnloadAll() {
    ForgetAds();
    ToggleVisibility(false);
}

// Destroys the icons before releasing them. The display slots are set to null rather than removed,
// so their indices still match the elements.
void InteractiveIconsUiOverlay::ForgetAds() {
    for (const auto& ad : ads_) {
        if (ad) ad->Destroy();
    }
    ads_.clear();
    // The displays belong to the icons just let go of.
    std::fill(displays_.begin(), displays_.end(), nullptr);
}

void InteractiveIconsUiOverlay::ToggleVisibility(bool visible) {
    if (!document_) return;
    document_->root().style.visible = visible;
    for (engine::UIElement* icon : icons_) icon->style.visible = visible;
}

int InteractiveIconsUiOverlay::GetDisplayIndexForId(const std::string& id) const {
    for (std::size_t i = 0; i < displays_.size(); ++i) {
        if (displays_[i] && displays_[i]->id() == id) return static_cast<int>(i);
    }
    return -1;
}

void InteractiveIconsUiOverlay::RegisterClickForId(const std::shared_ptr<InteractiveIcon>& icon) {
    const int index = GetDisplayIndexForId(icon->id());
    if (index < 0) return;
    engine::UIElement* element = icons_[static_cast<std::size_t>(index)];
    engine::Subscription& token = clickTokens_[static_cast<std::size_t>(index)];
    // One handler per element: the icon it shows now.
    if (token.IsValid()) element->UnregisterClickCallback(token);
    // The handler holds the icon weakly, so a registered click does not keep a released icon alive
    // and does nothing once it is gone.
    std::weak_ptr<InteractiveIcon> weak = icon;
    token = element->RegisterClickCallback([weak] {
        if (auto clicked = weak.lock()) clicked->Click();
    });
}

}  // namespace Mirelo::CrossPromo::InteractiveIconsUI
