#pragma once
// SimpleSceneManager: switches between groups of scene objects (its "scenes") by id. A switch
// activates only the target's root object, glides the target's camera in from where the
// previous scene's camera stood, hides the previous scene's screen (the quick hide), shows the
// target's, and announces the id.
//
// Switching to an id that no entry has is refused with an error log and changes nothing, so a
// wrong id never blanks the screen. A new glide cancels the manager's glide still under way,
// so two glides never fight over one camera.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace engine {
class SceneObject;
}
class UIBaseScreen;

class SimpleSceneManager : public engine::Component {
public:
    static constexpr float kCameraGlideSeconds = 0.5f;

    struct Scene {
        std::string id;
        engine::Ref<engine::SceneObject> scene;  // the group's root
        engine::Ref<UIBaseScreen> uiScreen;      // may be none

        void Fields(engine::FieldVisitor& v) {
            v("id", id);
            v("scene", scene);
            v("uiScreen", uiScreen);
        }
    };

    bool useInitialScene = true;
    bool useCameraTransitions = true;
    std::string initialSceneID;
    std::vector<Scene> scenes;
    // An index into `scenes` rather than a pointer, so that editing the list never leaves it
    // dangling; -1 before the first switch.
    int lastLoadedScene = -1;
    engine::Event<std::string> onLoadScene;

    // The entry loaded last; null before the first switch.
    const Scene* lastLoaded() const;

    void HideAllScenes();
    void SetScene(const std::string& id, std::function<void()> callback = nullptr);

    void OnStart() override;
    void Fields(engine::FieldVisitor& v) override;

private:
    void GlideCamera(const Scene& previous, const Scene& target);
    std::string GlideTag() const;
};
