#pragma once
// UIOnboardingMessage: the screen that shows the running tutorial step's message, with a
// progress bar that helpers fill.

#include <string>

#include "engine/core/Ref.h"
#include "framework/ui/UIBaseScreen.h"

namespace engine {
class UIImage;
class UIText;
}  // namespace engine

class UIOnboardingMessage : public UIBaseScreen {
public:
    // The one screen, set at its creation.
    static inline engine::Ref<UIOnboardingMessage> instance;

    engine::Ref<engine::UIText> message;
    engine::Ref<engine::UIImage> progressBar;
    engine::Ref<engine::UIImage> progressBarBacking;

    void Fields(engine::FieldVisitor& v) override;
    void OnCreate() override;

    // Shows the screen with `text`; without the bar, both bar images are switched off.
    virtual void Show(const std::string& text, bool showProgressbar);
    using UIBaseScreen::Show;

    // Switches the bar on at `percentage` (0..1); -1 means "no bar" and changes nothing.
    void SetProgress(float percentage);

    std::string Message() const;
    void Message(const std::string& text);
};
