#pragma once
// DataAsset: a data object that is not in a scene (tuned values, the entries of type
// databases). Assets are loaded by name from the packaged resources and can be copied with
// Instantiate (engine/scene/Objects.h), which copies their listed fields.

#include "engine/core/Object.h"
#include "engine/types/Fields.h"

namespace engine {

class DataAsset : public Object {
public:
    // Saved fields, as for components; overrides call the base's first.
    virtual void Fields(FieldVisitor&) {}
};

}  // namespace engine
