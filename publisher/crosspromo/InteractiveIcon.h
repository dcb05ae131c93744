#pragma once
// InteractiveIcon: one small, clickable icon of another of the publisher's apps, shown by the
// game's own interface rather than by a native view. Show loads its downloaded image into a
// texture (IconDisplay); once the image is there the icon reports its impression, once, and
// raises Shown. A click goes to the service's click target. Destroy releases the texture and
// takes the icon out of its controller's live icons, so the same app can become an icon again.
// Main thread only.

#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Task.h"
#include "engine/render/Texture2D.h"
#include "publisher/crosspromo/AdData.h"
#include "publisher/crosspromo/AdEventLists.h"
#include "publisher/crosspromo/CrossPromoContracts.h"
#include "publisher/crosspromo/IconDisplay.h"

namespace Mirelo::CrossPromo {
class InteractiveIconsController;
}

namespace Mirelo::CrossPromo::InteractiveIcons {

class InteractiveIcon : public AdEventLists<engine::Event<>>, public std::enable_shared_from_this<InteractiveIcon> {
public:
    InteractiveIcon(std::string id, std::string asset, DisplayedAdInfo adInfo, InteractiveIconsController* controller);
    ~InteractiveIcon() override;

    // Makes a new display, which starts loading the image at once.
    void Show() override;
    // Starts the click and returns at once; Clicked follows when the click target answered.
    void Click() override;
    void Hide() override;
    void Destroy() override;
    // Executes the impression once in the icon's life; the controller already advanced the
    // queue when it made the icon, so this one does not.
    void Impress() override;

    const std::string& id() const { return id_; }
    const std::string& asset() const { return asset_; }
    const DisplayedAdInfo& adInfo() const { return adInfo_; }
    bool impressionTracked() const { return impressionTracked_; }
    bool IsVisible() const { return isVisible_; }
    bool IsUnloaded() const { return isUnloaded_; }
    InteractiveIconsUI::IconDisplay* iconDisplay() const { return iconDisplay_.get(); }
    // The loaded texture; none, with a warning, before Show ("Texture is not available before
    // Show.") and while loading ("Texture has not been loaded yet.").
    std::shared_ptr<engine::Texture2D> Tex() const;
    bool IsReady() const { return Tex() != nullptr; }

    // The controller went away first.
    void ForgetController() { controller_ = nullptr; }

private:
    void OnIconDisplayed(bool success);
    static engine::Task<void> RunClick(std::shared_ptr<InteractiveIcon> self);

    std::string id_;
    std::string asset_;
    DisplayedAdInfo adInfo_;
    std::unique_ptr<InteractiveIconsUI::IconDisplay> iconDisplay_;
    bool impressionTracked_ = false;
    InteractiveIconsController* controller_;
    bool isVisible_ = false;
    bool isUnloaded_ = false;
};

}  // namespace Mirelo::CrossPromo::InteractiveIcons
