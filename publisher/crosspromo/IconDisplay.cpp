/*
 * Reads an image file into a texture through a routine run by a host service, then reports success
 * or failure through a callback. The routine and the display share a small state object that holds
 * the texture, so the display's accessors see the result as soon as the routine stores it.
 * Destroying the display stops the routine.
 */
#include "publisher/crosspromo/IconDisplay.h"

#include "engine/resources/Files.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/services/Core.h"
#include "publisher/core/threading/ComponentHostService.h"

namespace Mirelo::CrossPromo::InteractiveIconsUI {

namespace {

// The file is read and decoded a frame after the display was made, as a request for it would
// complete: the caller has its display before any callback.
engine::Routine LoadIcon(std::shared_ptr<IconDisplay::State> state, std::string assetPath,
                         IconDisplay::ShownCallback shownCallback) {
    // The parameters are taken by value because they must outlive the constructor call that
    // started the routine.
    co_await engine::NextFrame{};
    auto bytes = engine::Files::ReadBytes(engine::PathFromUtf8(assetPath), IconDisplay::MaxIconFileBytes);
    if (!bytes) {
        Log::WarningFormat("The icon image {0} cannot be read: {1}", assetPath, bytes.error());
    } else {
        auto texture = std::make_shared<engine::Texture2D>(4, 4);
        if (auto decoded = texture->LoadImage(*bytes)) {
            // Stored only after a successful decode, so a read or decode failure leaves the state
            // empty and the callback below receives false.
            state->tex = std::move(texture);
        } else {
            Log::WarningFormat("The icon image {0} cannot be decoded: {1}", assetPath, decoded.error());
        }
    }
    if (shownCallback) shownCallback(state->tex != nullptr);
}

}  // namespace

IconDisplay::IconDisplay(IComponentHostService* host, std::string id, std::string assetPath,
                         ShownCallback shownCallback)
    : state_(std::make_shared<State>()), id_(std::move(id)), assetPath_(std::move(assetPath)), host_(host) {
    if (!host_) {
        Log::Error("[CP] The icon image cannot be loaded without the frame host.");
        // This runs inside the constructor, so the callback must not expect its owner to hold the
        // display yet.
        if (shownCallback) shownCallback(false);
        return;
    }
    routine_ = host_->StartRoutine(LoadIcon(state_, assetPath_, std::move(shownCallback)));
}

IconDisplay::~IconDisplay() {
    // The stored pointer is compared with the current host before use, so a host that has been
    // replaced or is gone is not called.
    if (host_ && Core::ComponentHost() == host_) host_->StopRoutine(routine_);
}

bool IconDisplay::IsReady() const { return state_->tex != nullptr; }

std::shared_ptr<engine::Texture2D> IconDisplay::Tex() const {
    if (!state_->tex) Log::Warning("Texture has not been loaded yet.");
    return state_->tex;
}

// Drops only this display's share; a texture already handed out by Tex lives on with its holder,
// while IsReady turns false.
void IconDisplay::ReleaseTexture() { state_->tex.reset(); }

}  // namespace Mirelo::CrossPromo::InteractiveIconsUI
