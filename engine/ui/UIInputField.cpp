/*
 * Holds a line of text that changes only through a filter when it is set, typed or shortened by
 * code. Setting and typing build the candidate text in Filter, compare it with text_, store it,
 * call Refresh to update the linked text and placeholder, and only then raise onValueChanged.
 * Focus gates the editing: a click sets it, OnFrame turns key presses into TypeText, Backspace or
 * Submit while it lasts, and submitting, deactivating or disabling ends it with onEndEdit.
 */
#include "engine/ui/UIInputField.h"

#include "engine/input/Input.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIText.h"

ENGINE_REGISTER(engine::UIInputField, engine::UISelectable, engine::IPointerClickHandler);

namespace engine {

std::span<const EnumEntry> EnumNamesOf(InputContentType) {
    static constexpr EnumEntry names[] = {{"Standard", 0},     {"Autocorrected", 1}, {"IntegerNumber", 2},
                                          {"DecimalNumber", 3}, {"Alphanumeric", 4},  {"Name", 5},
                                          {"EmailAddress", 6}, {"Password", 7},      {"Pin", 8}};
    return names;
}

namespace {

// The length of the UTF-8 sequence starting with `lead`; a stray byte counts as one.
std::size_t SequenceLength(unsigned char lead) {
    // Lead bytes of F8 and above fail here and get 1 on the next line; continuation bytes (80..BF)
    // reach the last return. The result is never 0, so loops stepping by it always advance.
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

std::size_t CountCharacters(std::string_view s) {
    std::size_t n = 0;
    // Steps from lead byte to lead byte: "é" is C3 A9, so C3 gives a step of 2 and the count is 1.
    for (std::size_t i = 0; i < s.size(); i += SequenceLength(static_cast<unsigned char>(s[i]))) ++n;
    return n;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether one character (a whole UTF-8 sequence) may follow `existing` under `type`.
bool Accepts(InputContentType type, std::string_view ch, std::string_view existing) {
    if (ch.empty()) return false;
    char c = ch[0];
    bool ascii = ch.size() == 1;
    // Line breaks never enter a single-line field; Return submits instead.
    if (c == '\n' || c == '\r') return false;
    switch (type) {
        case InputContentType::IntegerNumber:
            // A minus sign is taken only as the very first character, so "5-3" filters to "53".
            return ascii && (IsDigit(c) || (c == '-' && existing.empty()));
        case InputContentType::DecimalNumber:
            // `existing` includes what was accepted earlier in the same input, so a second point
            // is dropped: "1.2.3" becomes "1.23".
            return ascii && (IsDigit(c) || (c == '-' && existing.empty()) ||
                             (c == '.' && existing.find('.') == std::string_view::npos));
        case InputContentType::Pin:
            return ascii && IsDigit(c);
        case InputContentType::Alphanumeric:
            return ascii && (IsDigit(c) || IsLetter(c));
        case InputContentType::Name:
            // Every multi-byte character passes, so names with accents or in other scripts can be
            // entered; only ASCII is restricted.
            return !ascii || IsLetter(c) || c == ' ' || c == '\'' || c == '-';
        case InputContentType::EmailAddress:
            return ascii && (IsDigit(c) || IsLetter(c) || std::string_view("!#$%&'*+-/=?^_`{|}~.@").find(c) !=
                                                              std::string_view::npos);
        // Standard, Autocorrected and Password take everything except the line breaks refused
        // above.
        default:
            return true;
    }
}

}  // namespace

// Returns `existing` plus the accepted characters of `value`. `existing` itself is not filtered or
// shortened, even when it is already over the limit.
std::string UIInputField::Filter(std::string_view value, std::string_view existing) const {
    std::string out(existing);
    std::size_t count = CountCharacters(existing);
    for (std::size_t i = 0; i < value.size();) {
        std::size_t len = SequenceLength(static_cast<unsigned char>(value[i]));
        if (i + len > value.size()) break;  // a cut-off sequence at the end is dropped
        std::string_view ch = value.substr(i, len);
        i += len;
        // The limit stops the loop, while a refused character is merely skipped and uses up none
        // of it. With IntegerNumber and a limit of 3, "1a234" gives "123": 'a' is skipped, and '4'
        // finds the count at 3.
        if (characterLimit > 0 && count >= static_cast<std::size_t>(characterLimit)) break;
        if (!Accepts(contentType, ch, out)) continue;
        out.append(ch);
        ++count;
    }
    return out;
}

void UIInputField::Assign(std::string_view value, bool notify) {
    // Filters against an empty text, because the value replaces the old one instead of extending
    // it. The comparison below uses the filtered result, so a value that filters down to the
    // current text raises no event.
    std::string next = Filter(value, {});
    if (next == text_) {
        Refresh();
        return;
    }
    text_ = std::move(next);
    Refresh();
    if (notify) onValueChanged.Invoke(text_);
}

std::string UIInputField::displayedText() const {
    if (contentType == InputContentType::Password || contentType == InputContentType::Pin)
        return std::string(CountCharacters(text_), '*');
    return text_;
}

void UIInputField::Refresh() {
    // Both references are optional. Code that changes text_ has to call this afterwards, or the
    // shown text and the placeholder go stale.
    if (UIText* t = textComponent.Get()) t->text = displayedText();
    if (Graphic* p = placeholder.Get()) p->SetEnabled(text_.empty());
}

void UIInputField::ActivateInputField() {
    if (IsInteractable()) focused_ = true;
}

void UIInputField::DeactivateInputField() {
    // Without this check onEndEdit would be raised for a field nobody was editing. Focus is
    // cleared before the event, so a handler that calls back in here returns at once.
    if (!focused_) return;
    focused_ = false;
    onEndEdit.Invoke(text_);
}

void UIInputField::TypeText(std::string_view typed) {
    if (!focused_ || !IsInteractable()) return;
    // Passing the current text lets the sign, point and limit rules judge the whole line. If
    // nothing was accepted, no event is raised.
    std::string next = Filter(typed, text_);
    if (next == text_) return;
    text_ = std::move(next);
    Refresh();
    onValueChanged.Invoke(text_);
}

void UIInputField::Backspace() {
    if (!focused_ || !IsInteractable() || text_.empty()) return;
    // Back to the start of the last whole character.
    std::size_t i = text_.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) --i;
    // The loop above stepped back over continuation bytes (10xxxxxx), so a whole character goes:
    // for "aé" (61 C3 A9) i moves from 2 to 1 and "a" remains.
    text_.erase(i);
    Refresh();
    onValueChanged.Invoke(text_);
}

void UIInputField::Submit() {
    if (!focused_) return;
    // Cleared before the events: if an onSubmit handler disables the field, DeactivateInputField
    // finds it unfocused and onEndEdit is not raised twice.
    focused_ = false;
    onSubmit.Invoke(text_);
    onEndEdit.Invoke(text_);
}

void UIInputField::OnPointerClick(PointerEventData&) { ActivateInputField(); }

void UIInputField::OnFrame() {
    if (!focused_) return;
    if (Input::GetKeyDown(KeyCode::Return)) {
        Submit();
        // Submitting ends the frame's input here, so other keys pressed in the same frame are not
        // typed.
        return;
    }
    if (Input::GetKeyDown(KeyCode::Backspace)) Backspace();
    // Printable keys type their character; the key codes of letters and digits are their ASCII
    // codes (letters lower case, upper case with shift held).
    bool shift = Input::GetKey(KeyCode::LeftShift);
    // Keys that go down in the same frame are typed in ascending code order, after any Backspace.
    // TypeText checks focus for each one, since an onValueChanged handler may have ended the
    // editing.
    for (int k = 32; k < 127; ++k) {
        if (!Input::GetKeyDown(static_cast<KeyCode>(k))) continue;
        char c = static_cast<char>(k);
        if (shift && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        TypeText(std::string_view(&c, 1));
    }
}

void UIInputField::OnDisabled() {
    UISelectable::OnDisabled();
    // Disabling a field in the middle of editing ends that editing, so listeners still get
    // onEndEdit with the text so far.
    DeactivateInputField();
}

void UIInputField::Fields(FieldVisitor& v) {
    UISelectable::Fields(v);
    v("text", text_);
    v("characterLimit", characterLimit);
    v("contentType", contentType);
    v("textComponent", textComponent);
    v("placeholder", placeholder);
}

}  // namespace engine
