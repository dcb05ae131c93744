#pragma once
// TypewriterText: reveals a text label's text a few characters at a time, the way a speech
// bubble types out its line.
//
// ShowText(text) empties the label and then, each frame, puts a longer start of the text into
// it, `charactersPerSecond` characters per second of unscaled time (a bubble keeps typing
// while the game is paused), until the whole text stands there; then onTextShowed is raised,
// once per text. A speed of 0 or less (or one that is not a number) shows the text at once.
//
// Characters are UTF-8 code points, so a label never holds half a character; a byte that is
// not UTF-8 counts as one character of its own. With the label's rich text on, a markup tag
// such as "<b>" appears whole together with the character after it, so the label never shows
// a broken tag.

#include <cstddef>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace engine {

class UIText;

class TypewriterText : public Component {
public:
    // The label revealed; the UIText on this object when unset.
    Ref<UIText> textLabel;
    float charactersPerSecond = 40.0f;

    // Raised once the whole of the text given to ShowText stands in the label.
    Event<> onTextShowed;

    // Starts revealing `text` from an empty label (replacing any text still being typed).
    void ShowText(std::string text);
    // Puts the rest of the current text into the label at once.
    void SkipTypewriter();

    // The text given to ShowText last.
    const std::string& text() const { return text_; }
    // Still typing: part of the text is not in the label yet.
    bool isShowing() const { return showing_; }

    void Fields(FieldVisitor& v) override;
    void OnFrame() override;

private:
    UIText* Label() const;
    // Moves the revealed end past one more character (and the tags in front of it).
    void RevealOneCharacter();
    void Finish();

    std::string text_;
    std::size_t revealedBytes_ = 0;
    // Characters earned by elapsed time but not yet revealed (the fraction carries over).
    double pending_ = 0.0;
    bool showing_ = false;
};

}  // namespace engine
