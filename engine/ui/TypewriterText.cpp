/*
 * Types text out by moving a byte offset through the stored string and copying everything before
 * it into the label. ShowText resets that state, OnFrame turns elapsed time into characters, and
 * RevealOneCharacter decides where the next one ends. Completion, whether by typing, skipping or
 * an unusable speed, runs through Finish.
 */
#include "engine/ui/TypewriterText.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "engine/loop/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/Utf8.h"
#include "engine/types/Types.h"
#include "engine/ui/UIText.h"

ENGINE_REGISTER(engine::TypewriterText, engine::Component);

namespace engine {

void TypewriterText::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("textLabel", textLabel);
    v("charactersPerSecond", charactersPerSecond);
}

UIText* TypewriterText::Label() const {
    if (UIText* label = textLabel.Get()) return label;
    return sceneObject() ? sceneObject()->GetComponent<UIText>() : nullptr;
}

void TypewriterText::ShowText(std::string text) {
    text_ = std::move(text);
    revealedBytes_ = 0;
    pending_ = 0.0;
    showing_ = true;
    if (UIText* label = Label()) label->text.clear();
    // The negated comparison also catches NaN. Finish then runs inside this call, so listeners
    // hear the event before ShowText returns.
    if (!(charactersPerSecond > 0.0f) || !std::isfinite(charactersPerSecond) || text_.empty()) Finish();
}

void TypewriterText::SkipTypewriter() {
    if (showing_) Finish();
}

void TypewriterText::OnFrame() {
    if (!showing_) return;
    // At 40 characters per second a frame of 0.04 s earns 1.6: one character appears and 0.6
    // carries over.
    pending_ += static_cast<double>(Time::unscaledDeltaTime()) * charactersPerSecond;
    while (pending_ >= 1.0 && revealedBytes_ < text_.size()) {
        RevealOneCharacter();
        pending_ -= 1.0;
    }
    if (revealedBytes_ >= text_.size()) {
        Finish();
        return;
    }
    if (UIText* label = Label()) label->text.assign(text_, 0, revealedBytes_);
}

// With tags on, "<b>Hi</b>" takes two steps: the offset goes to 4 after "<b>H", then to 9 because
// the closing tag reaches the end. A '<' with no later '>' is revealed as an ordinary character.
void TypewriterText::RevealOneCharacter() {
    const UIText* label = Label();
    const bool tags = !label || label->richText;
    // Tags in front of the character come with it: they take no room of their own.
    while (tags && revealedBytes_ < text_.size() && text_[revealedBytes_] == '<') {
        const std::size_t close = text_.find('>', revealedBytes_);
        if (close == std::string::npos) break;
        revealedBytes_ = close + 1;
    }
    if (revealedBytes_ >= text_.size()) return;
    std::uint32_t codePoint = 0;
    const std::size_t length = DecodeUtf8(text_, revealedBytes_, codePoint, Utf8Check::Structural);
    // Advancing at least one byte keeps the loop in OnFrame moving when nothing decodes.
    revealedBytes_ += length == 0 ? 1 : length;
    // Closing tags after the last character come with it, so the text ends with that character.
    std::size_t rest = revealedBytes_;
    while (tags && rest < text_.size() && text_[rest] == '<') {
        const std::size_t close = text_.find('>', rest);
        if (close == std::string::npos) return;
        rest = close + 1;
    }
    if (rest == text_.size()) revealedBytes_ = rest;
}

void TypewriterText::Finish() {
    revealedBytes_ = text_.size();
    showing_ = false;
    if (UIText* label = Label()) label->text = text_;
    // Raised last, with the state already settled, so a listener may call ShowText to start the
    // next text.
    onTextShowed.Invoke();
}

}  // namespace engine
