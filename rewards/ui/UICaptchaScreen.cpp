/*
 * Drives a captcha exchange around one stored callback. DoCaptcha stores it and requests an image,
 * ShowImage validates and displays the reply, and OnClickVerify sends the phrase.
 * OnCaptchaVerified then either answers the callback or passes it back to DoCaptcha for another
 * round. Closing or destroying the screen answers false if a callback is still held.
 */
#include "rewards/ui/UICaptchaScreen.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIInputField.h"
#include "engine/ui/UISelectable.h"
#include "engine/ui/UIText.h"
#include "rewards/SatsAPI.h"

ENGINE_REGISTER(BitCoinSDK::UICaptchaScreen, UIBaseScreen);

namespace BitCoinSDK {

void UICaptchaScreen::OnCreate() {
    instance = this;
    if (verifyButton) {
        verifyButton->onClick.Add(this, [this] { OnClickVerify(inputField ? inputField->text() : std::string()); });
    }
    if (inputField) inputField->onSubmit.Add(this, [this](const std::string& text) { OnClickVerify(text); });
    if (closeButton) closeButton->onClick.Add(this, [this] { OnClickClose(); });
    UIBaseScreen::OnCreate();
}

void UICaptchaScreen::OnEnabled() {
    UIBaseScreen::OnEnabled();
    ClearError();
}

void UICaptchaScreen::OnDestroyed() {
    // Clears the shared reference only if it still points here, so another screen that has
    // registered itself since stays reachable.
    if (instance.Get() == this) instance = nullptr;
    // A caller still waiting hears that no captcha will be solved here.
    if (auto callback = std::exchange(lastCallback, nullptr)) callback(false);
}

void UICaptchaScreen::ClearError() {
    if (errorMessage) errorMessage->text.clear();
}

void UICaptchaScreen::SetInputsInteractable(bool on) {
    if (inputField) inputField->interactable = on;
    if (verifyButton) verifyButton->interactable = on;
}

void UICaptchaScreen::DoCaptcha(std::function<void(bool)> callback) {
    // On a retry the panel is already active, so this branch is skipped and the "invalid captcha"
    // message stays visible beside the new image.
    if (panel && !panel->activeSelf()) {
        ClearError();  // the screen becomes active: a fresh start
        panel->SetActive(true);
    }
    lastCallback = std::move(callback);
    // Undoes the lock set by OnClickVerify, which would otherwise last into the next round.
    SetInputsInteractable(true);
    engine::Ref<UICaptchaScreen> self(this);
    SatsAPI::GetCaptcha([self](const engine::JsonNode& reply) {
        if (self) self->ShowImage(reply);
    });
}

// Expects {"png": {"data": [137, 80, ...]}}. Every refusal returns before the texture is assigned,
// so a bad reply leaves the displayed picture as it was.
bool UICaptchaScreen::ShowImage(const engine::JsonNode& reply) {
    const auto png = reply.is_object() ? reply.find("png") : reply.end();
    if (png == reply.end() || !png->is_object()) {
        engine::Debug::LogWarning("captcha: the reply carries no image");
        return false;
    }
    const auto data = png->find("data");
    // The size limit is tested before the buffer is reserved, which keeps the reply from dictating
    // a larger allocation.
    if (data == png->end() || !data->is_array() || data->empty() || data->size() > kMaxImageBytes) {
        engine::Debug::LogWarning("captcha: the image bytes are missing or too many");
        return false;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(data->size());
    for (const engine::JsonNode& b : *data) {
        // The range is checked before the narrowing cast, which would turn 256 into 0. Fractions
        // such as 1.5 are refused too.
        if (!b.is_number_integer() || b.get<std::int64_t>() < 0 || b.get<std::int64_t>() > 255) {
            engine::Debug::LogWarning("captcha: the image bytes are not bytes");
            return false;
        }
        bytes.push_back(static_cast<std::uint8_t>(b.get<std::int64_t>()));
    }
    auto texture = std::make_shared<engine::Texture2D>(1024, 512);
    if (auto loaded = texture->LoadImage(bytes); !loaded) {
        engine::Debug::LogWarning("captcha: the image does not decode: " + loaded.error());
        return false;
    }
    if (captcha) captcha->texture = std::move(texture);
    return true;
}

void UICaptchaScreen::OnClickVerify(const std::string& phrase) {
    // Locks the field and button while the phrase is being checked, so one attempt is not
    // submitted twice.
    SetInputsInteractable(false);
    ClearError();
    engine::Ref<UICaptchaScreen> self(this);
    SatsAPI::VerifyCaptcha(phrase, [self](const engine::JsonNode& reply) {
        if (self) self->OnCaptchaVerified(reply);
    });
}

void UICaptchaScreen::OnCaptchaVerified(const engine::JsonNode& reply) {
    const auto success = reply.is_object() ? reply.find("success") : reply.end();
    // Only a boolean true counts as success; a missing member or the text "true" leads to another
    // round.
    if (success != reply.end() && success->is_boolean() && success->get<bool>()) {
        // The callback is taken out and the panel hidden before the call, so a callback that opens
        // the captcha again does not have its new round erased or hidden afterwards.
        auto callback = std::exchange(lastCallback, nullptr);
        if (panel) panel->SetActive(false);
        if (callback) callback(true);
        return;
    }
    if (errorMessage) errorMessage->text = "invalid captcha, try again";
    DoCaptcha(std::exchange(lastCallback, nullptr));
}

void UICaptchaScreen::OnClickClose() {
    // Emptying lastCallback first keeps OnDestroyed from answering the same caller a second time.
    auto callback = std::exchange(lastCallback, nullptr);
    if (panel) panel->SetActive(false);
    if (callback) callback(false);
}

void UICaptchaScreen::Fields(engine::FieldVisitor& v) {
    UIBaseScreen::Fields(v);
    v("captcha", captcha);
    v("inputField", inputField);
    v("verifyButton", verifyButton);
    v("errorMessage", errorMessage);
    v("closeButton", closeButton);
}

}  // namespace BitCoinSDK
