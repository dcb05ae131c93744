#include "publisher/core/utilities/ReflectionUtility.h"

#include <regex>

#include "publisher/core/utilities/Errors.h"
#include "publisher/core/utilities/Exceptions.h"

namespace Mirelo {

namespace {

std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

const engine::TypeInfo* ReflectionUtility::GetType(std::string_view fullName) {
    if (fullName.empty()) return nullptr;
    return engine::Types::Find(fullName);
}

bool ReflectionUtility::TryGetType(std::string_view fullName, const engine::TypeInfo*& type) {
    type = GetType(fullName);
    return type != nullptr;
}

std::string ReflectionUtility::StripAssemblyFullyQualifiedTypeName(std::string_view typeName) {
    static const std::regex pattern(R"(, ((Culture|PublicKeyToken)=\w*)|(, Version=\d+.\d+.\d+.\d+))");
    return std::regex_replace(std::string(typeName), pattern, "");
}

const engine::TypeInfo* ReflectionUtility::GetTypeIncludingFormerNames(std::string_view typeName) {
    if (typeName.empty()) return nullptr;
    const std::string stripped = StripAssemblyFullyQualifiedTypeName(typeName);
    std::string_view name = stripped;
    bool hasAssembly = false;
    // Generic arguments carry commas of their own; the assembly part follows the last "]".
    const std::size_t lastBracket = name.rfind(']');
    const std::size_t comma = name.rfind(',');
    if (comma != std::string_view::npos && (lastBracket == std::string_view::npos || comma > lastBracket)) {
        name = name.substr(0, comma);
        hasAssembly = true;
    }
    name = TrimSpaces(name);
    if (const engine::TypeInfo* type = GetType(name)) return type;
    if (!hasAssembly && name.size() >= 2 && name.substr(name.size() - 2) == "]]") {
        Exceptions::Throw(ArgumentException("Invalid type name exception for type '" + std::string(typeName) +
                                            "'. Generic types names are required to have assembly name specified"));
    }
    return nullptr;
}

std::vector<const engine::TypeInfo*> ReflectionUtility::GetInheritingTypes(std::type_index baseType,
                                                                           bool includeAbstract,
                                                                           bool includeBaseType) {
    std::vector<const engine::TypeInfo*> out;
    if (includeBaseType) {
        if (const engine::TypeInfo* base = engine::Types::Find(baseType);
            base && (includeAbstract || !base->isAbstract)) {
            out.push_back(base);
        }
    }
    for (const engine::TypeInfo* type : engine::Types::InheritingFrom(baseType)) {
        if (type->isAbstract && !includeAbstract) continue;
        out.push_back(type);
    }
    return out;
}

}  // namespace Mirelo
