#include "services/ConsentManagement.h"

#include "engine/core/Task.h"
#include "publisher/core/consent/IConsentService.h"
#include "publisher/core/services/Core.h"

namespace Tavik::Core {

bool ConsentManagement::Open() {
    // A settings button must not start the publisher's services as a side effect: before they
    // run there is no consent service to ask.
    if (!Mirelo::Core::IsInitialized()) return false;
    auto* consent = Mirelo::Core::GetService<Mirelo::IConsentService>();
    if (!consent) return false;
    engine::Forget(consent->OpenConsentManagementAsync(), "consent management");
    return true;
}

}  // namespace Tavik::Core
