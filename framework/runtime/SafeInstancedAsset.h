#pragma once
// SafeInstancedAsset<T>: the one instance of a data asset, loaded on first use from the
// packaged resources under T's short type name ("GameSettings" for GameSettings).
//
// While the asset is missing every read tries again and logs the error again: a missing
// settings asset is a packaging fault that should stay loud, and callers must cope with null.
//
// Main thread only.

#include <string>

#include "engine/core/Ref.h"
#include "engine/log/Debug.h"
#include "engine/resources/Resources.h"
#include "engine/scene/DataAsset.h"
#include "engine/types/Types.h"

namespace Tavik::Core {

template <class T>
class SafeInstancedAsset : public engine::DataAsset {
public:
    static T* instance() {
        if (!_instance) _instance = engine::Resources::Load<T>(engine::Types::ShortName<T>());
        if (!_instance) {
            const std::string fullName = engine::Types::FullName<T>();
            engine::Debug::LogError("No data asset " + fullName + " of type " + fullName +
                                    " was found in the packaged resources");
        }
        return _instance.Get();
    }

private:
    // Resources keeps the asset; a weak handle reads as absent once it is unloaded.
    static inline engine::Ref<T> _instance;
};

}  // namespace Tavik::Core
