#pragma once
// IconDisplay: loads one interactive icon's downloaded image into a texture. Loading starts
// when the display is made, as a routine on the frame host: the frame after, the routine reads
// the local file and decodes it (PNG or JPEG), keeps the texture, and calls back with whether
// it has one. A display that goes away stops its routine, so the callback never comes after.
// Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "engine/render/Texture2D.h"
#include "engine/routines/Routine.h"

namespace Mirelo {
class IComponentHostService;
}

namespace Mirelo::CrossPromo::InteractiveIconsUI {

class IconDisplay {
public:
    // The largest icon file read.
    static constexpr std::size_t MaxIconFileBytes = 8u * 1024u * 1024u;

    using ShownCallback = std::function<void(bool success)>;

    // Without a host nothing loads and the callback reports a failure at once.
    IconDisplay(IComponentHostService* host, std::string id, std::string assetPath, ShownCallback shownCallback);
    ~IconDisplay();
    IconDisplay(const IconDisplay&) = delete;
    IconDisplay& operator=(const IconDisplay&) = delete;

    const std::string& id() const { return id_; }
    const std::string& assetPath() const { return assetPath_; }
    bool IsReady() const;
    // The texture; none, with the warning "Texture has not been loaded yet.", before it loaded.
    std::shared_ptr<engine::Texture2D> Tex() const;
    // Lets go of the texture (the icon's Destroy).
    void ReleaseTexture();

    // What the loading routine writes; shared with it so that it never reaches a display that
    // has gone.
    struct State {
        std::shared_ptr<engine::Texture2D> tex;
    };

private:
    std::shared_ptr<State> state_;
    std::string id_;
    std::string assetPath_;
    IComponentHostService* host_ = nullptr;
    engine::RoutineHandle routine_;
};

}  // namespace Mirelo::CrossPromo::InteractiveIconsUI
