#pragma once
// UICaptchaScreen: asked for when the backend answers a payout with "require captcha". It
// fetches a captcha image from the backend, lets the player type the phrase, sends it for
// verification and tells whoever asked: true once the phrase was accepted, false when the
// player closes the screen. A wrong phrase brings a new image.
//
// The image is outside input: its bytes are checked (a list of numbers 0-255, at most
// kMaxImageBytes of them) and decoded by the engine's PNG reader, which refuses damaged files
// and oversized pictures.

#include <functional>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/serialization/Json.h"
#include "engine/types/Fields.h"
#include "framework/ui/UIBaseScreen.h"

namespace engine {
class UIButton;
class UIInputField;
class UIRawImage;
class UIText;
}  // namespace engine

namespace BitCoinSDK {

class UICaptchaScreen : public UIBaseScreen {
public:
    static constexpr std::size_t kMaxImageBytes = 1u << 20;

    engine::Ref<engine::UIRawImage> captcha;
    engine::Ref<engine::UIInputField> inputField;
    engine::Ref<engine::UIButton> verifyButton;
    engine::Ref<engine::UIText> errorMessage;
    engine::Ref<engine::UIButton> closeButton;  // the way out: answers the caller with false

    std::function<void(bool)> lastCallback;
    static inline engine::Ref<UICaptchaScreen> instance;

    void DoCaptcha(std::function<void(bool)> callback);
    void OnClickVerify(const std::string& phrase);
    void OnCaptchaVerified(const engine::JsonNode& reply);
    void OnClickClose();
    // Shows the image of a "Captcha/GetCaptcha" reply; false (and nothing shown) when it has none.
    bool ShowImage(const engine::JsonNode& reply);

    void OnCreate() override;
    void OnEnabled() override;
    void OnDestroyed() override;
    void Fields(engine::FieldVisitor& v) override;

private:
    void SetInputsInteractable(bool on);
    void ClearError();
};

}  // namespace BitCoinSDK
