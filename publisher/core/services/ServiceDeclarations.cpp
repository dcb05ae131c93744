#include "publisher/core/services/ServiceDeclarations.h"

#include <map>
#include <mutex>

namespace Mirelo {

namespace {

struct DeclarationTable {
    std::mutex mutex;
    std::map<std::type_index, ServiceDeclaration> entries;
};

DeclarationTable& Table() {
    // Never destroyed: declarations are made by static initialisers of any library.
    static DeclarationTable* table = new DeclarationTable();
    return *table;
}

}  // namespace

void ServiceDeclarations::Declare(std::type_index type, ServiceDeclaration declaration) {
    DeclarationTable& table = Table();
    std::lock_guard lock(table.mutex);
    table.entries.insert_or_assign(type, std::move(declaration));
}

const ServiceDeclaration* ServiceDeclarations::Find(std::type_index type) {
    DeclarationTable& table = Table();
    std::lock_guard lock(table.mutex);
    auto it = table.entries.find(type);
    // std::map never moves its nodes, so the pointer stays valid after the lock is released.
    return it == table.entries.end() ? nullptr : &it->second;
}

}  // namespace Mirelo
