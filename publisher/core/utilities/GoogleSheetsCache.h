#pragma once
// GoogleSheetsCache: the authoring cache of a shared sheet document behind a configuration node.

#include <optional>
#include <string>
#include <vector>

namespace Mirelo {

struct GoogleSheetsCache {
    std::string url;
    std::optional<std::vector<std::string>> sheetsNames;
    std::optional<std::vector<std::string>> sheetsGuids;
    std::string preferredSheet;

    // The identifier at the position of the preferred sheet's name; empty when a list is
    // missing or the name is not found.
    std::string PreferredSheetGuid() const {
        if (!sheetsNames || !sheetsGuids) return {};
        for (std::size_t i = 0; i < sheetsNames->size(); ++i) {
            if ((*sheetsNames)[i] == preferredSheet) return i < sheetsGuids->size() ? (*sheetsGuids)[i] : std::string();
        }
        return {};
    }

    template <class V>
    void Fields(V& v) {
        v("url", url);
        v("sheetsNames", sheetsNames);
        v("sheetsGuids", sheetsGuids);
        v("preferredSheet", preferredSheet);
    }
};

}  // namespace Mirelo
