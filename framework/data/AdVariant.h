#pragma once
// Ad placements as data: AdVariant is a data asset whose `type` is the placement name sent to
// the ad layer; AdVariantDatabase lists them all; AdVariantReference names one by its type.
// An empty or missing type is looked up as "NONE".

#include <string>

#include "framework/data/BaseScriptableType.h"
#include "framework/data/BaseScriptableTypeDatabase.h"
#include "framework/data/BaseScriptableTypeReference.h"

namespace Tavik::Ads {

class AdVariant : public Tavik::Core::BaseScriptableType {};

class AdVariantDatabase : public Tavik::Core::BaseScriptableTypeDatabase<AdVariantDatabase, AdVariant> {};

class AdVariantReference : public Tavik::Core::BaseScriptableTypeReference<AdVariant> {
public:
    using BaseScriptableTypeReference::BaseScriptableTypeReference;

    AdVariant* data() override { return ResolveThrough<AdVariantDatabase>(); }
    // The placement name: the type, "NONE" when it is empty.
    const std::string& placement() {
        if (type.empty()) type = "NONE";
        return type;
    }
};

}  // namespace Tavik::Ads
