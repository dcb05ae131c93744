/*
 * Puts a tutorial text and an optional progress bar on one screen, which other code reaches
 * through the static instance set on creation. Show opens the screen, while Message and
 * SetProgress only change its contents.
 */
#include "world/onboarding/UIOnboardingMessage.h"

#include "engine/types/Types.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

ENGINE_REGISTER(UIOnboardingMessage, UIBaseScreen);

void UIOnboardingMessage::Fields(engine::FieldVisitor& v) {
    UIBaseScreen::Fields(v);
    v("message", message);
    v("progressBar", progressBar);
    v("progressBarBacking", progressBarBacking);
}

void UIOnboardingMessage::OnCreate() {
    UIBaseScreen::OnCreate();
    instance = this;
}

void UIOnboardingMessage::Show(const std::string& text, bool showProgressbar) {
    UIBaseScreen::Show();
    Message(text);
    // With the bar asked for, the images stay as they are; SetProgress is what switches them on.
    if (showProgressbar) return;
    for (const auto& image : {progressBar, progressBarBacking})
        if (engine::UIImage* i = image.Get()) i->SetEnabled(false);
}

void UIOnboardingMessage::SetProgress(float percentage) {
    engine::UIImage* bar = progressBar.Get();
    // The exact comparison works because helpers without a bar return the literal -1.
    if (percentage == -1.0f || !bar) return;
    bar->SetEnabled(true);
    if (engine::UIImage* backing = progressBarBacking.Get()) backing->SetEnabled(true);
    bar->SetFillAmount(percentage);
}

std::string UIOnboardingMessage::Message() const {
    const engine::UIText* label = message.Get();
    return label ? label->text : std::string();
}

void UIOnboardingMessage::Message(const std::string& text) {
    if (engine::UIText* label = message.Get()) label->text = text;
}
