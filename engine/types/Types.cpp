/*
 * Keeps one process-wide table of classes, indexed by C++ type and searched by name, and makes
 * objects from a name. Static registration objects fill it through Add and AddFormerName in
 * whatever order the translation units initialise, so a former name can wait until its class
 * arrives. The creating methods resolve a name to a table entry, call that entry's factory and
 * convert the untyped pointer to the requested base. A look-up that finds nothing gives null,
 * which callers must test.
 */
#include "engine/types/Types.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "engine/core/Object.h"
#include "engine/log/Debug.h"

namespace engine {

namespace {

struct Registry {
    // Entries are never removed, so pointers handed out stay valid for the process.
    std::vector<std::unique_ptr<TypeInfo>> entries;
    // Does not own its entries. The TypeInfo objects live behind unique_ptr, so their addresses
    // survive growth of the vector.
    std::unordered_map<std::type_index, TypeInfo*> byType;
    // Former names that arrived before their class registered (static initialisation order
    // between translation units is unspecified).
    std::multimap<std::type_index, std::string> pendingFormerNames;
};

// Built on the first call, so a registration in any translation unit can run before this file's
// own statics. It is never deleted, so look-ups made by late destructors still work.
Registry& TheRegistry() {
    static Registry* registry = new Registry();  // used during static initialisation and at exit
    return *registry;
}

// Gives names one spelling for exact comparison: "::A::Map<int, B>" becomes "A::Map<int,B>".
// Stored and wanted names both pass through here; former names are stored as given.
std::string StripName(std::string_view name) {
    std::string s;
    s.reserve(name.size());
    for (char c : name)
        if (c != ' ') s.push_back(c);
    if (s.rfind("::", 0) == 0) s.erase(0, 2);
    return s;
}

std::string ShortOf(const std::string& full) {
    auto pos = full.rfind("::");
    std::string tail = pos == std::string::npos ? full : full.substr(pos + 2);
    auto lt = tail.find('<');
    return lt == std::string::npos ? tail : tail.substr(0, lt);
}

// "A.B.C" -> "A::B::C", so names written in dotted form find C++ registrations.
std::string DotsToColons(std::string_view name) {
    std::string s;
    for (char c : name) {
        if (c == '.') {
            s += "::";
        } else {
            s.push_back(c);
        }
    }
    return s;
}

// Expects a name already stripped. All current full names are tried before any former name, so a
// class that now bears a name wins over one that used to.
const TypeInfo* FindByName(const Registry& r, std::string_view wanted) {
    for (const auto& e : r.entries)
        if (e->fullName == wanted) return e.get();
    for (const auto& e : r.entries)
        for (const auto& f : e->formerNames)
            if (f == wanted) return e.get();
    return nullptr;
}

}  // namespace

// Compares a listed base before looking it up, so a direct base matches even when it is
// unregistered. Going further up needs the base's own entry: if D lists B and B lists A, D is an A
// only while B is registered.
bool TypeInfo::IsA(std::type_index other) const {
    if (type == other) return true;
    for (const Base& b : bases) {
        if (b.type == other) return true;
        if (const TypeInfo* info = Types::Find(b.type); info && info->IsA(other)) return true;
    }
    return false;
}

// Converts one inheritance step at a time, because with multiple inheritance a base part may sit
// at another address than the whole object. Each step gets the pointer its predecessor produced;
// passing the original pointer to a later step would be wrong.
void* TypeInfo::UpcastTo(void* object, std::type_index target) const {
    if (!object) return nullptr;
    if (type == target) return object;
    for (const Base& b : bases) {
        void* asBase = b.upcast(object);
        if (b.type == target) return asBase;
        if (const TypeInfo* info = Types::Find(b.type)) {
            if (void* r = info->UpcastTo(asBase, target)) return r;
        }
    }
    return nullptr;
}

void Types::Add(TypeInfo info) {
    Registry& r = TheRegistry();
    info.fullName = StripName(info.fullName);
    info.shortName = ShortOf(info.fullName);
    // Names can wait here only while the type has no entry. Once it has one, AddFormerName writes
    // to the entry directly.
    auto range = r.pendingFormerNames.equal_range(info.type);
    for (auto it = range.first; it != range.second; ++it) info.formerNames.push_back(it->second);
    r.pendingFormerNames.erase(range.first, range.second);

    auto existing = r.byType.find(info.type);
    if (existing != r.byType.end()) {
        // An explicit registration replaces an implicit one; a second explicit one is a
        // programming error, reported and ignored.
        if (existing->second->implicit && !info.implicit) {
            // Saved before the assignment overwrites the entry, since names may have been added to
            // the implicit one. Assigning into the existing TypeInfo keeps its address, so
            // pointers already returned by Find now see the explicit data.
            auto former = std::move(existing->second->formerNames);
            *existing->second = std::move(info);
            for (auto& f : former) existing->second->formerNames.push_back(std::move(f));
        } else if (!info.implicit) {
            Debug::LogError("Type " + info.fullName + " is registered twice; the second registration is ignored");
        }
        // An implicit registration of a known type ends here without a message and changes
        // nothing.
        return;
    }
    r.entries.push_back(std::make_unique<TypeInfo>(std::move(info)));
    // The key is read from the stored entry because info has been moved from.
    r.byType[r.entries.back()->type] = r.entries.back().get();
}

void Types::AddFormerName(std::type_index type, std::string name) {
    Registry& r = TheRegistry();
    auto it = r.byType.find(type);
    if (it == r.byType.end()) {
        r.pendingFormerNames.emplace(type, std::move(name));
    } else {
        it->second->formerNames.push_back(std::move(name));
    }
}

const TypeInfo* Types::Find(std::type_index type) {
    const Registry& r = TheRegistry();
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

// Goes from the most exact match to the loosest: full and former names, the dotted form, then the
// short name.
const TypeInfo* Types::Find(std::string_view name) {
    const Registry& r = TheRegistry();
    std::string wanted = StripName(name);
    if (wanted.empty()) return nullptr;
    if (const TypeInfo* t = FindByName(r, wanted)) return t;
    // The dotted text was tried unchanged first, since a former name may itself contain dots, as
    // "Tavik.Legacy.Database" does. Only then is "A.B" looked up as "A::B".
    if (wanted.find('.') != std::string::npos) {
        if (const TypeInfo* t = FindByName(r, DotsToColons(wanted))) return t;
    }
    const TypeInfo* unique = nullptr;
    for (const auto& e : r.entries) {
        if (e->shortName == wanted) {
            if (unique) return nullptr;  // ambiguous: a short name must name one class
            unique = e.get();
        }
    }
    return unique;
}

// Returns the address of the target part, not of the whole object, so that the template Create can
// cast it straight to T. The checks run before the factory, so a wrong name or type constructs
// nothing.
void* Types::CreateAs(std::string_view name, std::type_index target) {
    const TypeInfo* info = Find(name);
    if (!info) {
        Debug::LogError("Unknown type \"" + std::string(name) + "\": nothing was created");
        return nullptr;
    }
    if (!info->IsA(target)) {
        Debug::LogError("Type " + info->fullName + " is not a " + FullName(target) + ": nothing was created");
        return nullptr;
    }
    if (!info->create) {
        Debug::LogError("Type " + info->fullName + " is abstract or has no default constructor: nothing was created");
        return nullptr;
    }
    void* object = info->create();
    void* asTarget = info->UpcastTo(object, target);
    if (!asTarget) {
        // Takes the pointer that create returned, because destroy casts it back to the concrete
        // class.
        info->destroy(object);
        return nullptr;
    }
    return asTarget;
}

std::unique_ptr<Object> Types::Create(std::string_view name) {
    const TypeInfo* info = Find(name);
    if (!info) {
        Debug::LogError("Unknown type \"" + std::string(name) + "\": nothing was created");
        return nullptr;
    }
    if (!info->create) {
        Debug::LogError("Type " + info->fullName + " is abstract or has no default constructor: nothing was created");
        return nullptr;
    }
    // Whether the class is an Object is found out by making one, so the constructor of a class
    // that is not still runs before the error is logged.
    if (std::unique_ptr<Object> o = CreateObject(*info)) return o;
    Debug::LogError("Type " + info->fullName + " is not an engine object: nothing was created");
    return nullptr;
}

// Logs nothing; null means there is no factory or the class does not derive from Object. Ownership
// passes to the caller through the converted Object pointer.
std::unique_ptr<Object> Types::CreateObject(const TypeInfo& info) {
    if (!info.create) return nullptr;
    void* p = info.create();
    Object* o = info.asObject(p);
    if (!o) {
        info.destroy(p);
        return nullptr;
    }
    return std::unique_ptr<Object>(o);
}

std::vector<const TypeInfo*> Types::InheritingFrom(std::type_index base) {
    std::vector<const TypeInfo*> out;
    // Implicit entries carry no bases, so they could not answer IsA for anything but themselves.
    for (const auto& e : TheRegistry().entries)
        if (!e->implicit && e->type != base && e->IsA(base)) out.push_back(e.get());
    std::sort(out.begin(), out.end(), [](const TypeInfo* a, const TypeInfo* b) { return a->fullName < b->fullName; });
    return out;
}

std::string Types::Demangle(const std::type_info& type) { return DemangleName(type.name()); }

std::string Types::DemangleName(const char* mangled) {
    int status = 0;
    // The demangler allocates its result with malloc and returns null on failure. The text is
    // copied before the free, and freeing null does nothing; a failed call leaves the mangled name
    // as the result.
    char* d = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string out = (status == 0 && d) ? d : mangled;
    std::free(d);
    return out;
}

std::string Types::FullName(std::type_index type) {
    if (const TypeInfo* info = Find(type)) return info->fullName;
    // Stripped like a registered name, so both sources give the same spelling.
    return StripName(DemangleName(type.name()));
}

std::string Types::ShortName(std::type_index type) { return ShortOf(FullName(type)); }

}  // namespace engine
