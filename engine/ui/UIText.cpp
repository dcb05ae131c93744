#include "engine/ui/UIText.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(engine::UIText, engine::Graphic);

namespace engine {

void UIText::Fields(FieldVisitor& v) {
    Graphic::Fields(v);
    v("text", text);
    v("fontSize", fontSize);
    v("alignment", alignment);
    v("richText", richText);
}

}  // namespace engine
