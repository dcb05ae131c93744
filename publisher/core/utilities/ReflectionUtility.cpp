/*
 * Resolves type names to entries of the engine's type registry and lists the registered classes
 * derived from a base. Names may come in the .NET assembly-qualified form, so version, culture and
 * key parts are cut out first, then the trailing assembly name, and the rest is looked up. An
 * unknown name gives null, but a generic name without an assembly part is also reported through
 * Exceptions::Throw.
 */
#include "publisher/core/utilities/ReflectionUtility.h"

#include <cctype>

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

// The out parameter is overwritten even on failure, with null.
bool ReflectionUtility::TryGetType(std::string_view fullName, const engine::TypeInfo*& type) {
    type = GetType(fullName);
    return type != nullptr;
}

namespace {

// The cast matters: isalnum is undefined for the negative values a plain char can have.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of ", Culture=word", ", PublicKeyToken=word" or ", Version=d.d.d.d" (any separator
// between the four numbers) starting at `at`, or 0 when none starts there.
std::size_t AssemblyQualifierLength(std::string_view text, std::size_t at) {
    const std::string_view rest = text.substr(at);
    for (std::string_view key : {std::string_view(", Culture="), std::string_view(", PublicKeyToken=")}) {
        if (rest.substr(0, key.size()) == key) {
            // The word may be empty, so a bare ", Culture=" still matches with length 10.
            std::size_t n = key.size();
            while (n < rest.size() && IsWordChar(rest[n])) ++n;
            return n;
        }
    }
    constexpr std::string_view version = ", Version=";
    if (rest.substr(0, version.size()) != version) return 0;
    std::size_t n = version.size();
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (n >= rest.size()) return 0;
            ++n;  // any one separator character
        }
        const std::size_t digitsStart = n;
        while (n < rest.size() && IsDigit(rest[n])) ++n;
        if (n == digitsStart) return 0;
    }
    return n;
}

}  // namespace

std::string ReflectionUtility::StripAssemblyFullyQualifiedTypeName(std::string_view typeName) {
    std::string out;
    out.reserve(typeName.size());
    for (std::size_t i = 0; i < typeName.size();) {
        if (const std::size_t skip = AssemblyQualifierLength(typeName, i); skip > 0) {
            i += skip;
        } else {
            out.push_back(typeName[i++]);
        }
    }
    return out;
}

const engine::TypeInfo* ReflectionUtility::GetTypeIncludingFormerNames(std::string_view typeName) {
    if (typeName.empty()) return nullptr;
    // Must stay alive to the end of the method, since name is a view into it.
    const std::string stripped = StripAssemblyFullyQualifiedTypeName(typeName);
    std::string_view name = stripped;
    bool hasAssembly = false;
    // Generic arguments carry commas of their own; the assembly part follows the last "]".
    const std::size_t lastBracket = name.rfind(']');
    const std::size_t comma = name.rfind(',');
    // "List[[A, Lib]], Core" is cut to "List[[A, Lib]]". Without ", Core" the last comma lies
    // inside the brackets, so nothing is cut and hasAssembly stays false.
    if (comma != std::string_view::npos && (lastBracket == std::string_view::npos || comma > lastBracket)) {
        name = name.substr(0, comma);
        hasAssembly = true;
    }
    name = TrimSpaces(name);
    if (const engine::TypeInfo* type = GetType(name)) return type;
    // Only a failed lookup gets here, so a generic name that is registered needs no assembly part.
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
    // The base goes first, ahead of the registry's own order. If it is not registered it is left
    // out without an error.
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
