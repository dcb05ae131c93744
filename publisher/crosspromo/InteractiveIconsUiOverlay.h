#pragma once
// InteractiveIconsUiOverlay: one full-screen layout document whose elements of style class
// "icon" each show one interactive icon. The overlay sizes the icon elements in millimetres
// (from the panel's reference dots per inch), fills them all at once with icons from the
// cross-promotion service, and shows or hides them together. A click on an icon element is the
// icon's click.
//
// Laid out (hidden) -> Preparing (waiting for icons, loading their images) -> Shown or hidden
// -> Unloaded (icons destroyed; ShowAll prepares new ones). An icon whose image never loads
// keeps the overlay waiting and hidden. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"
#include "engine/scene/Component.h"
#include "engine/ui/UIElementTree.h"
#include "publisher/crosspromo/InteractiveIcon.h"

namespace Mirelo::CrossPromo {
class CrossPromoService;
}

namespace Mirelo::CrossPromo::InteractiveIconsUI {

class InteractiveIconsUiOverlay : public engine::Component {
public:
    static constexpr float MmInInch = 25.4f;
    static constexpr const char* IconClassname = "icon";

    // ---- settings and state
    std::int32_t iconCount = 4;
    bool showIconsOnStart = false;
    bool overrideIconSizeInLayout = false;
    float iconSizeInMm = 15.0f;
    // The layout document; the component's own (on the same object) when not set.
    engine::Ref<engine::UIElementTree> iconLayoutDocument;

    // The last overlay created.
    static InteractiveIconsUiOverlay* Instance;
    // Raised each time an overlay has laid out its document.
    static engine::Event<> Init;

    const std::vector<engine::UIElement*>& icons() const { return icons_; }
    const std::vector<IconDisplay*>& displays() const { return displays_; }
    const std::vector<std::shared_ptr<InteractiveIcons::InteractiveIcon>>& ads() const { return ads_; }

    // ---- operations
    void ShowAll();
    void HideAll();
    void UnloadAll();
    void ToggleVisibility(bool visible);
    void RegisterClickForId(const std::shared_ptr<InteractiveIcons::InteractiveIcon>& icon);
    // The display slot showing the icon of this id; -1 when none.
    int GetDisplayIndexForId(const std::string& id) const;

    void Fields(engine::FieldVisitor& v) override;
    void OnCreate() override;
    void OnEnabled() override;
    void OnStart() override;
    void OnDestroyed() override;

private:
    static engine::Routine PrepareAds(engine::Ref<InteractiveIconsUiOverlay> self);
    static engine::Routine WhenReady(engine::Ref<InteractiveIconsUiOverlay> self, std::function<void()> callback);
    void ShowWhenReady();
    bool AllDisplaysReady() const;
    void ForgetAds();

    float referenceDpi_ = engine::UIElementTree::kDefaultReferenceDpi;
    std::vector<engine::UIElement*> icons_;
    std::vector<IconDisplay*> displays_;
    std::vector<std::shared_ptr<InteractiveIcons::InteractiveIcon>> ads_;
    std::vector<engine::Subscription> clickTokens_;
    CrossPromoService* service_ = nullptr;
    engine::Ref<engine::UIElementTree> document_;
};

}  // namespace Mirelo::CrossPromo::InteractiveIconsUI
