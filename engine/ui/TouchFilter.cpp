#include "engine/ui/TouchFilter.h"

#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

ENGINE_REGISTER(engine::TouchFilter, engine::Component);

namespace engine {

bool TouchFilter::IsRaycastLocationValid(Vector2 screenPoint) const {
    const SceneObject* area = target.Get();
    const auto* rect = area ? dynamic_cast<const RectTransform*>(area->transform()) : nullptr;
    return !(rect && rect->ContainsScreenPoint(screenPoint));
}

// The hit test keeps each graphic's filter: a filter that comes or goes changes its lists.
void TouchFilter::OnEnabled() { Canvas::InterfaceChanged(); }

void TouchFilter::OnDisabled() { Canvas::InterfaceChanged(); }

void TouchFilter::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("target", target);
}

}  // namespace engine
