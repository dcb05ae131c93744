/*
 * Forwards each address unchanged to one process-wide event, created on first use.
 */
#include "engine/resources/DeepLink.h"

namespace engine {

Event<const std::string&>& DeepLink::Activated() {
    static Event<const std::string&> event;
    return event;
}

void DeepLink::Open(const std::string& url) { Activated().Invoke(url); }

}  // namespace engine
