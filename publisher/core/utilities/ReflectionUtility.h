#pragma once
// ReflectionUtility: types by name over the engine's type registry. Only registered classes
// can be found or made, so a name that arrives from outside (configuration, patches, JSON) can
// never create anything that was not meant to be created by name.

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/types/Types.h"

namespace Mirelo {

class ReflectionUtility {
public:
    // By full name ("Mirelo.Assets.AssetsService" or "Mirelo::Assets::AssetsService"); null
    // when unknown.
    static const engine::TypeInfo* GetType(std::string_view fullName);
    static bool TryGetType(std::string_view fullName, const engine::TypeInfo*& type);

    // Removes the version, culture and public-key parts of an assembly-qualified name.
    static std::string StripAssemblyFullyQualifiedTypeName(std::string_view typeName);

    // The type of a name, also when the name is one the type was formerly known by. The
    // assembly part of a qualified name is ignored: the registry has one space of names. A
    // generic name that does not resolve goes through the error policy.
    static const engine::TypeInfo* GetTypeIncludingFormerNames(std::string_view typeName);

    // A new object of the named registered class as a T; null (with an error logged) for
    // unknown, abstract or unrelated classes.
    template <class T>
    static std::unique_ptr<T> CreateInstance(std::string_view typeFullName) {
        const engine::TypeInfo* type = GetTypeIncludingFormerNames(typeFullName);
        if (!type) return nullptr;
        return engine::Types::Create<T>(type->fullName);
    }

    // The registered classes that are or derive from the base, in name order.
    static std::vector<const engine::TypeInfo*> GetInheritingTypes(std::type_index baseType,
                                                                   bool includeAbstract = false,
                                                                   bool includeBaseType = false);
    template <class Base>
    static std::vector<const engine::TypeInfo*> GetInheritingTypes(bool includeAbstract = false,
                                                                   bool includeBaseType = false) {
        return GetInheritingTypes(std::type_index(typeid(Base)), includeAbstract, includeBaseType);
    }

    static bool InheritsOrImplements(const engine::TypeInfo& checkedType, std::type_index baseType) {
        return checkedType.IsA(baseType);
    }
};

}  // namespace Mirelo
