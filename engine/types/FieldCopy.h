#pragma once
// CopyFields: copies every listed field of one object into another of the same class, through
// their field lists. Lists are resized to the source's length and copied element by element,
// nested records field by field, Ref fields through `remap` (Instantiate passes the map from
// the template's objects to their copies, so references inside the copied hierarchy point into
// the copy and references outside it stay as they are).

#include <functional>

#include "engine/types/Fields.h"

namespace engine {

using ObjectRemap = std::function<Object*(Object*)>;

// Each function visits the fields of one side; both sides must list the same fields (fields
// are matched by position and, failing that, by name; a field with no match is left alone).
void CopyFields(const std::function<void(FieldVisitor&)>& visitTarget,
                const std::function<void(FieldVisitor&)>& visitSource, const ObjectRemap& remap);

template <class T>
    requires HasFields<T>
void CopyFields(T& target, T& source, const ObjectRemap& remap = {}) {
    CopyFields([&](FieldVisitor& v) { target.Fields(v); }, [&](FieldVisitor& v) { source.Fields(v); }, remap);
}

// Copies one field's value (same kind and type on both sides).
void CopyFieldValue(const FieldRef& target, const FieldRef& source, const ObjectRemap& remap);

}  // namespace engine
