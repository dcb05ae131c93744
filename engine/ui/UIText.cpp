/*
 * Names the font styles for the type system and lists the text's fields after those of Graphic.
 * The numbers in the name table must match the FontStyle enumerators.
 */
#include "engine/ui/UIText.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(engine::UIText, engine::Graphic);

namespace engine {

std::span<const EnumEntry> EnumNamesOf(FontStyle) {
    static constexpr EnumEntry names[] = {{"Normal", 0}, {"Bold", 1}, {"Italic", 2}, {"BoldAndItalic", 3}};
    return names;
}

void UIText::Fields(FieldVisitor& v) {
    Graphic::Fields(v);
    v("text", text);
    v("fontSize", fontSize);
    v("alignment", alignment);
    v("richText", richText);
    v("fontStyle", fontStyle);
    v("wrap", wrap);
}

}  // namespace engine
