#pragma once
// ConsentManagement: the game's way to the player's privacy settings. It opens the consent
// service's management view (the full settings page of the consent platform) without waiting
// for its answer; the service applies the answers itself.

namespace Tavik::Core {

struct ConsentManagement {
    // Opens the view; false (and nothing happens) while no consent service runs.
    static bool Open();
};

}  // namespace Tavik::Core
