// Scene and prefab files (engine::SceneFile::LoadText): whatever the file holds, loading logs
// its problems and builds what it can; the objects are then destroyed again.
#include "engine/loop/Engine.h"
#include "engine/resources/SceneFile.h"
#include "engine/scene/SceneObject.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    engine::Engine engine(engine::ClockMode::Manual);
    auto loaded = engine::SceneFile::LoadText(fuzz::Text(data, size), "fuzz.scene.json");
    if (loaded.ok()) {
        // What loaded can be written back out.
        for (const engine::Ref<engine::SceneObject>& root : loaded.value().roots) {
            if (engine::SceneObject* object = root.Get()) (void)engine::SceneFile::Save(*object);
        }
    }
    return 0;
}
