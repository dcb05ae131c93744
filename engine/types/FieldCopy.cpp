/*
 * Copies field values between two objects in two passes over their field lists. The source's pass
 * records a name and a FieldRef for each field, then the target's pass finds the partner of each
 * of its fields and copies the value at once. Lists and records recurse, so nested data takes the
 * same path. The recorded FieldRefs hold addresses, not values, so the source must stay in place
 * until the second pass ends.
 */
#include "engine/types/FieldCopy.h"

#include <cstring>
#include <string>
#include <vector>

namespace engine {

namespace {

struct NamedRef {
    // Owned, because the visitor is handed only a view and this name is read in the later pass.
    std::string name;
    FieldRef ref;
};

class Collector final : public FieldVisitor {
public:
    std::vector<NamedRef> fields;
    void Field(std::string_view name, const FieldRef& field, const FieldAttributes&) override {
        fields.push_back({std::string(name), field});
    }
};

class Copier final : public FieldVisitor {
public:
    Copier(const std::vector<NamedRef>& source, const ObjectRemap& remap) : source_(source), remap_(remap) {}

    void Field(std::string_view name, const FieldRef& field, const FieldAttributes&) override {
        // Position is tried first, which avoids a search when both lists agree. With source a, b,
        // c and target a, c, the second target field meets b at index 1, so the search by name
        // finds c.
        const NamedRef* match = nullptr;
        if (next_ < source_.size() && source_[next_].name == name) {
            match = &source_[next_];
        } else {
            for (const NamedRef& s : source_)
                if (s.name == name) match = &s;
        }
        // Advances even without a match, so the index stays the target field's own position.
        ++next_;
        if (match) CopyFieldValue(field, match->ref, remap_);
    }

private:
    // Both are references to objects that must outlive the visit.
    const std::vector<NamedRef>& source_;
    const ObjectRemap& remap_;
    std::size_t next_ = 0;
};

std::size_t NumberSize(NumberType t) {
    switch (t) {
        case NumberType::Int8:
        case NumberType::UInt8: return 1;
        case NumberType::Int16:
        case NumberType::UInt16: return 2;
        case NumberType::Int32:
        case NumberType::UInt32:
        case NumberType::Float: return 4;
        default: return 8;
    }
}

}  // namespace

void CopyFieldValue(const FieldRef& target, const FieldRef& source, const ObjectRemap& remap) {
    // Different kinds leave the target unchanged, since As would otherwise read the source's
    // memory as the wrong type.
    if (target.kind() != source.kind() || target.address() == source.address()) return;
    switch (target.kind()) {
        case FieldKind::Bool: target.As<bool>() = source.As<bool>(); break;
        case FieldKind::Text: target.As<std::string>() = source.As<std::string>(); break;
        case FieldKind::Vector2: target.As<Vector2>() = source.As<Vector2>(); break;
        case FieldKind::Vector3: target.As<Vector3>() = source.As<Vector3>(); break;
        case FieldKind::Vector4: target.As<Vector4>() = source.As<Vector4>(); break;
        case FieldKind::Quaternion: target.As<Quaternion>() = source.As<Quaternion>(); break;
        case FieldKind::Color: target.As<Color>() = source.As<Color>(); break;
        case FieldKind::Number:
        case FieldKind::Enum:
            // Equal types are copied as bytes, so the value stays exact. Otherwise it goes through
            // int64 or double and saturates: an Int32 of 300 becomes 255 in a UInt8.
            if (target.numberType() == source.numberType()) {
                std::memcpy(target.address(), source.address(), NumberSize(target.numberType()));
            } else if (source.IsInteger()) {
                target.SetInt(source.GetInt());
            } else {
                target.SetDouble(source.GetDouble());
            }
            break;
        case FieldKind::ObjectRef: {
            Object* o = source.GetObject();
            // An empty remap keeps the pointer as it is; calling an empty std::function would
            // throw. Null is not passed to it.
            if (o && remap) o = remap(o);
            // An object of the wrong class is refused, and the target is then cleared so that it
            // does not keep its old reference.
            if (!target.SetObject(o)) target.SetObject(nullptr);
            break;
        }
        case FieldKind::List: {
            std::size_t n = source.size();
            // Resized before any element is taken, because resizing can move the storage that
            // element references point into.
            target.Resize(n);
            for (std::size_t i = 0; i < n; ++i) CopyFieldValue(target.Element(i), source.Element(i), remap);
            break;
        }
        case FieldKind::Record:
            // The nested call makes its own visitors, so positions count from 0 within the record.
            CopyFields([&](FieldVisitor& v) { target.VisitFields(v); }, [&](FieldVisitor& v) { source.VisitFields(v); },
                       remap);
            break;
        case FieldKind::Custom:
            // assign casts both addresses to one type, so the types must be equal first.
            if (target.customType() == source.customType()) target.ops().assign(target.address(), source.address());
            break;
    }
}

void CopyFields(const std::function<void(FieldVisitor&)>& visitTarget,
                const std::function<void(FieldVisitor&)>& visitSource, const ObjectRemap& remap) {
    Collector collector;
    visitSource(collector);
    Copier copier(collector.fields, remap);
    visitTarget(copier);
}

}  // namespace engine
