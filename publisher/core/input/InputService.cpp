/*
 * Creates one persistent event-system object at service start-up, unless the configuration turns
 * it off, and destroys it at shutdown. The registrations and declarations tie the interface to its
 * default implementation by type name and place its initialization after the logger configurator.
 * OnInitialize stores the component in eventSystem_, which the accessor and OnDeinitialize both
 * read.
 */
#include "publisher/core/input/InputService.h"

#include <memory>

#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "publisher/core/config/ConfigTools.h"
#include "publisher/core/services/ServiceDeclarations.h"

ENGINE_REGISTER(Mirelo::Input::IInputService, Mirelo::ICoreService);
ENGINE_REGISTER(Mirelo::Input::InputService, Mirelo::CoreService, Mirelo::Input::IInputService);

MIRELO_DECLARE_SERVICE(Mirelo::Input::IInputService,
                       Mirelo::ServiceDeclaration()
                           .TypeKey("servicesFacade/servicesConfig/inputServiceType", "Mirelo.Input.InputService")
                           .FailCoreOnFailure());
MIRELO_DECLARE_SERVICE(Mirelo::Input::InputService,
                       Mirelo::ServiceDeclaration().RequiredServices({}).InitializeAfterServices(
                           {"Mirelo::FilteredLoggerConfigurator::ILoggerConfiguratorService"}));

namespace Mirelo::Input {

void InputService::OnInitialize() {
    std::shared_ptr<Config> configuration = ConfigTools::CurrentConfig();
    if (!configuration) configuration = ConfigTools::LoadConfig();
    std::shared_ptr<InputConfig> config = configuration ? configuration->GetConfigNode<InputConfig>() : nullptr;
    // A missing configuration or node counts as enabled; just an explicit false stops here,
    // leaving eventSystem_ unset.
    if (config && !config->createEventSystem) return;
    engine::SceneObject* object = engine::SceneObject::Create(EventSystemObjectName);
    engine::DontDestroyOnLoad(object);
    eventSystem_ = engine::Ref<engine::EventSystem>(object->AddComponent<engine::EventSystem>());
}

void InputService::OnDeinitialize() {
    // The reference holds the component, so its owning scene object is destroyed, not the
    // component alone. The check covers the case where initialization created nothing.
    if (engine::EventSystem* system = eventSystem_.Get()) engine::Destroy(system->sceneObject());
    eventSystem_.Reset();
}

}  // namespace Mirelo::Input
