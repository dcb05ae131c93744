#pragma once
// UIText: a text element. Markup such as "<b>" or "<color=#fff>" is kept in `text` as written,
// so what a test reads is exactly what the code set; only the drawing (UIDrawList) reads the
// tags of a rich text. A wrapping text breaks its lines at spaces to fit its rect's width.

#include <span>
#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/TextAnchor.h"

namespace engine {

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };
std::span<const EnumEntry> EnumNamesOf(FontStyle);

class UIText : public Graphic {
public:
    std::string text;
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool richText = true;
    FontStyle fontStyle = FontStyle::Normal;
    // False: a line longer than the rect runs past its edges.
    bool wrap = true;

    void Fields(FieldVisitor& v) override;
};

}  // namespace engine
