#pragma once
// InputService: makes the engine's input event system at start-up. With "inputConfig"
// .createEventSystem (the default) it creates the persistent object "Event System" with an
// event-system component, which survives scene changes; the engine's event system reads the
// frame's input itself, so no separate input module is needed. A scene with an event system of
// its own still gets one click per tap: only the first enabled event system dispatches.

#include "engine/core/Ref.h"
#include "engine/ui/EventSystem.h"
#include "publisher/core/config/ConfigNode.h"
#include "publisher/core/services/CoreService.h"

namespace Mirelo::Input {

class InputConfig : public ConfigNode {
public:
    static constexpr const char* ConfigKey = "inputConfig";
    static constexpr const char* NodeFileName = "Input Config Node";
    bool createEventSystem = true;
    std::string Key() const override { return ConfigKey; }
    template <class V>
    void Fields(V& v) {
        v("createEventSystem", createEventSystem);
    }
};

class IInputService : public virtual ICoreService {
public:
    // The event system the service made, or none.
    virtual engine::EventSystem* EventSystem() const = 0;
};

class InputService : public CoreService, public IInputService {
public:
    static constexpr const char* EventSystemObjectName = "Event System";

    engine::EventSystem* EventSystem() const override { return eventSystem_.Get(); }

protected:
    void OnInitialize() override;
    void OnDeinitialize() override;

private:
    engine::Ref<engine::EventSystem> eventSystem_;
};

}  // namespace Mirelo::Input
