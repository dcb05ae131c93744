#pragma once
// SimpleTransformReset: remembers where an object sat (parent, local position, local
// rotation; not its scale) and puts it back, at once or along an arc. Every live instance is
// listed in `objects`, so that a whole scene can be put back with ResetAllTransforms().
//
// Restoring needs a saved transform: an instance that never saved (autoSave off and no
// SaveTransform call) logs a warning and stays where it is.

#include <functional>
#include <optional>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

namespace engine {
class Transform;
}

class SimpleTransformReset : public engine::Component {
public:
    struct SavedTransform {
        engine::Ref<engine::Transform> parent;
        engine::Vector3 position;      // local
        engine::Quaternion rotation;   // local
        engine::Ref<engine::Transform> transform;

        explicit SavedTransform(engine::Transform* t);
        // Back under the saved parent (keeping the world pose while re-parenting), then the
        // saved local pose.
        void Restore() const;
        // Back under the saved parent at once, then along an arc of `height` to the saved
        // local pose over `time` seconds (smooth steps); `callback` when it arrives.
        void AnimatedRestore(std::function<void()> callback, float time, float height) const;
    };

    static inline std::vector<engine::Ref<SimpleTransformReset>> objects;

    std::optional<SavedTransform> save;
    bool autoSave = true;

    void SaveTransform();
    void ResetTransform();
    void ResetTransformAnimated(std::function<void()> callback = nullptr);
    static void ResetAllTransforms();

    void OnCreate() override;
    void OnStart() override;
    void OnDestroyed() override;
    void Fields(engine::FieldVisitor& v) override;

private:
    bool HasSave() const;
};
