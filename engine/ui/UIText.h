#pragma once
// UIText: a text element. Markup such as "<b>" or "<color=#fff>" is kept in `text` as written;
// nothing here parses it, so what a test reads is exactly what the code set.

#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/TextAnchor.h"

namespace engine {

class UIText : public Graphic {
public:
    std::string text;
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool richText = true;

    void Fields(FieldVisitor& v) override;
};

}  // namespace engine
