/*
 * Runs a scene callback list in order, resolving each entry's weak target and then invoking its
 * operation by name with one shared argument.
 */
#include "framework/scene/SceneEvent.h"

#include "engine/log/Debug.h"
#include "engine/scene/SceneObject.h"

namespace Tavik::Core::detail {

int RaiseSceneEventCalls(std::vector<SceneEventCall> calls, const engine::MethodArgument& argument) {
    int called = 0;
    for (const SceneEventCall& call : calls) {
        engine::Component* target = call.target.Get();
        if (!target) continue;
        if (!engine::Methods::Invoke(*target, call.method, argument)) {
            engine::Debug::LogError("A scene callback names the operation '" + call.method +
                                    "', which the component on '" + target->sceneObject()->name +
                                    "' does not have");
            continue;
        }
        // Skipped entries do not count: of three, one with a destroyed target and one naming a
        // missing operation, the result is 1.
        ++called;
    }
    return called;
}

}  // namespace Tavik::Core::detail
