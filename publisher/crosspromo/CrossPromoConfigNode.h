/*
 * Holds the settings of the ad units and of the service itself, with their defaults as member
 * initialisers. Each record's Fields method shows its members to a visitor under fixed key
 * strings, and the node's Fields hands over the unit records as nested values. The enum name
 * tables at the end belong to the same JSON mapping, so a new setting or enumerator has to be
 * added there as well as declared.
 */
#pragma once
// The configuration of the cross-promotion service: the node "CrossPromo" with one settings
// record per ad unit.

#include <cstdint>
#include <string>
#include <utility>

#include "publisher/core/config/ConfigNode.h"
#include "publisher/core/json/JsonSerializer.h"

namespace Mirelo::CrossPromo {

// The explicit numbers are part of the stored form, so reordering is harmless but renumbering
// would change what existing settings mean.
enum class EmbeddedSquareBehaviourOnClick : std::int32_t { DoNothing = 0, ShowNextVideo = 1, Hide = 2 };
enum class EditorEventBehaviour : std::int32_t { SendSuccessEvents = 0, SendFailedEvents = 1, DoNotSendEvents = 2 };

struct AdUnitConfiguration {
    std::string defaultPlacementIdentifier = "default";
    std::int32_t adsDownloadedInAdvance = 1;

    AdUnitConfiguration() = default;
    AdUnitConfiguration(std::string placement, std::int32_t inAdvance)
        : defaultPlacementIdentifier(std::move(placement)), adsDownloadedInAdvance(inAdvance) {}
    // Lets a derived record be destroyed through a base pointer. Fields cannot be virtual in the
    // same way because it is a template, so the static type decides which version runs.
    virtual ~AdUnitConfiguration() = default;

    template <class V>
    void Fields(V& v) {
        v("defaultPlacementIdentifier", defaultPlacementIdentifier);
        v("adsDownloadedInAdvance", adsDownloadedInAdvance);
    }
};

struct EmbeddedSquareAdUnitConfiguration : AdUnitConfiguration {
    EmbeddedSquareBehaviourOnClick behaviourOnClick = EmbeddedSquareBehaviourOnClick::ShowNextVideo;
    float nextVideoDelay = 0.5f;

    // Replaces the base default of one ad in advance with two; the placement stays "default".
    EmbeddedSquareAdUnitConfiguration() : AdUnitConfiguration("default", 2) {}

    template <class V>
    void Fields(V& v) {
        // This Fields hides the inherited one, so without the explicit call the placement and the
        // download count would drop out of the mapping.
        AdUnitConfiguration::Fields(v);
        v("behaviourOnClick", behaviourOnClick);
        v("nextVideoDelay", nextVideoDelay);
    }
};

// These five add nothing and inherit Fields, so each starts with placement "default" and one ad in
// advance. Being separate types, they can gain settings of their own without touching the others.
struct BannerAdUnitConfiguration : AdUnitConfiguration {};
struct InterstitialConfiguration : AdUnitConfiguration {};
struct RewardedConfiguration : AdUnitConfiguration {};
struct MoreGamesConfiguration : AdUnitConfiguration {};
struct InteractiveIconsConfiguration : AdUnitConfiguration {};

class CrossPromoConfigNode : public ConfigNode {
public:
    static constexpr const char* ConfigKey = "CrossPromo";
    static constexpr const char* ConfigNodeKey = "CrossPromo";
    // Expects a page with a media element whose id is main_video; without one, getElementById
    // gives null and the script throws in the page.
    static constexpr const char* VideoPauseJsCallString = "document.getElementById('main_video').pause();";
    // The publisher's URL-scheme translation table; nothing in this program reads it.
    static constexpr const char* DefaultIosSchemaTranslationUrl = "https://content.vandrel.com/crosspromo/schemas.json";

    std::string waterfallsSource;
    EmbeddedSquareAdUnitConfiguration embeddedSquareConfiguration;
    BannerAdUnitConfiguration bannerConfiguration;
    InterstitialConfiguration interstitialConfiguration;
    RewardedConfiguration rewardedConfiguration;
    MoreGamesConfiguration moreGamesConfiguration;
    InteractiveIconsConfiguration interactiveIconsConfiguration;
    std::string iosSchemaTranslationUrl = DefaultIosSchemaTranslationUrl;
    std::int32_t maximumConcurrentDownloads = 3;
    EditorEventBehaviour editorEventBehaviour = EditorEventBehaviour::SendSuccessEvents;

    std::string Key() const override { return ConfigKey; }

    // The strings are the configuration keys: a member can be renamed freely, but changing its
    // string cuts it off from existing data. A member left out here keeps its default whatever the
    // configuration says.
    template <class V>
    void Fields(V& v) {
        v("waterfallsSource", waterfallsSource);
        v("embeddedSquareConfiguration", embeddedSquareConfiguration);
        v("bannerConfiguration", bannerConfiguration);
        v("interstitialConfiguration", interstitialConfiguration);
        v("rewardedConfiguration", rewardedConfiguration);
        v("moreGamesConfiguration", moreGamesConfiguration);
        v("interactiveIconsConfiguration", interactiveIconsConfiguration);
        v("iosSchemaTranslationUrl", iosSchemaTranslationUrl);
        v("maximumConcurrentDownloads", maximumConcurrentDownloads);
        v("editorEventBehaviour", editorEventBehaviour);
    }
};

}  // namespace Mirelo::CrossPromo

namespace Mirelo {
// A specialisation has to sit in the namespace of its primary template, which is why CrossPromo is
// closed first.
template <>
struct JsonEnumNames<CrossPromo::EmbeddedSquareBehaviourOnClick> {
    static constexpr std::pair<CrossPromo::EmbeddedSquareBehaviourOnClick, std::string_view> names[] = {
        {CrossPromo::EmbeddedSquareBehaviourOnClick::DoNothing, "DoNothing"},
        {CrossPromo::EmbeddedSquareBehaviourOnClick::ShowNextVideo, "ShowNextVideo"},
        {CrossPromo::EmbeddedSquareBehaviourOnClick::Hide, "Hide"}};
    // Marks the enum as not written by name, which leaves its number, such as 1 for ShowNextVideo.
    static constexpr bool serializeAsString = false;
};
template <>
struct JsonEnumNames<CrossPromo::EditorEventBehaviour> {
    // Pairs each enumerator with its text; a new one needs a row here to have a name.
    static constexpr std::pair<CrossPromo::EditorEventBehaviour, std::string_view> names[] = {
        {CrossPromo::EditorEventBehaviour::SendSuccessEvents, "SendSuccessEvents"},
        {CrossPromo::EditorEventBehaviour::SendFailedEvents, "SendFailedEvents"},
        {CrossPromo::EditorEventBehaviour::DoNotSendEvents, "DoNotSendEvents"}};
    static constexpr bool serializeAsString = false;
};
}  // namespace Mirelo
