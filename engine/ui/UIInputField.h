#pragma once
// UIInputField: an editable line of text. Typing (TypeText, or keys while focused) and setting
// `text` both go through the content type's rule and the character limit, so the field never
// holds what its type refuses. `displayedText()` is what the text element shows: the text, or
// one '*' per character for passwords and PINs. A click focuses the field; Submit (or the
// Return key while focused) raises onSubmit and then onEndEdit and ends the editing.
//
// Lengths count characters (UTF-8 code points), not bytes.

#include <span>
#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/UISelectable.h"

namespace engine {

class Graphic;
class UIText;

enum class InputContentType {
    Standard,
    Autocorrected,
    IntegerNumber,
    DecimalNumber,
    Alphanumeric,
    Name,
    EmailAddress,
    Password,
    Pin,
};
std::span<const EnumEntry> EnumNamesOf(InputContentType);

class UIInputField : public UISelectable, public IPointerClickHandler {
public:
    // 0: no limit.
    int characterLimit = 0;
    InputContentType contentType = InputContentType::Standard;
    // Shows displayedText().
    Ref<UIText> textComponent;
    // Shown while the text is empty.
    Ref<Graphic> placeholder;
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;
    Event<const std::string&> onSubmit;

    const std::string& text() const { return text_; }
    void SetText(std::string_view value) { Assign(value, true); }
    void SetTextWithoutNotify(std::string_view value) { Assign(value, false); }
    std::string displayedText() const;

    bool isFocused() const { return focused_; }
    void ActivateInputField();
    // Ends the editing: onEndEdit with the text.
    void DeactivateInputField();
    // Appends typed characters (what the content type refuses is dropped); only while focused
    // and usable.
    void TypeText(std::string_view typed);
    // Removes the last character, while focused.
    void Backspace();
    // onSubmit, then onEndEdit; the field loses focus.
    void Submit();

    void OnPointerClick(PointerEventData& data) override;
    void OnFrame() override;
    void OnCreate() override { Refresh(); }
    void OnDisabled() override;
    void Fields(FieldVisitor& v) override;

private:
    // The accepted part of `value` under the content type and limit.
    std::string Filter(std::string_view value, std::string_view existing) const;
    void Assign(std::string_view value, bool notify);
    void Refresh();

    std::string text_;
    bool focused_ = false;
};

}  // namespace engine
