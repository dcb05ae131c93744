#pragma once
// ConfigTools: finding, checking and loading the packaged configuration, and applying,
// storing and undoing remote patches.
//
// Sections:
//   1. Names of the packaged resources, stored files and preference keys
//   2. Loading (text, digest check, document, the stored patch)
//   3. Patches (ApplyPatch, ThreeWayMerge)
//
// The packaged document is "Core/config.json", or its gzip form "Core/compressed_config.bytes"
// when the plain one is missing or empty. Its MD5 at build time is the packaged text resource
// "Core/BuildDefines/configHash"; a stored patch is re-applied at start only while that digest
// is the one it was stored under, so a new build with another document drops old patches.
//
// A patch is parsed completely before anything changes: a malformed one is refused and the
// configuration stays as it was. The stored files are written atomically (a temporary file
// renamed over the old one), so a crash mid-write never leaves half a patch to re-apply.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Result.h"
#include "publisher/core/config/Config.h"
#include "publisher/core/json/PropertyTree.h"

namespace Mirelo {

class ConfigTools {
public:
    // ---- 1. Names

    static constexpr std::string_view ConfigResourceName = "Core/config";
    static constexpr std::string_view CompressedConfigResourceName = "Core/compressed_config";
    static constexpr std::string_view ConfigHashResourceName = "Core/BuildDefines/configHash";
    static constexpr std::string_view StreamingConfigFileName = "Core/config.json";
    static constexpr std::string_view LastPatchFileName = "lastPatch.json";
    static constexpr std::string_view LastCounterPatchFileName = "lastCounterPatch.json";
    static constexpr std::string_view PatchedConfigHashKey = "Core_PatchedConfigHash";
    static constexpr std::string_view LastPatchIdKey = "Core_LastPatchId";

    // ---- 2. Loading

    // The loaded configuration; loads it on the first call or when forced, and keeps it. A
    // malformed packaged document gives an empty configuration (every node its defaults).
    static std::shared_ptr<Config> LoadConfig(bool forceReload = false);
    // The configuration held now, or none when nothing is loaded.
    static std::shared_ptr<Config> CurrentConfig();

    // The packaged text (plain, else gzip); none when neither exists. Sets the digest check.
    static std::optional<std::string> LoadConfigText(bool checkStreamingAssets = false);
    // A configuration from a document text, with the stored patch applied when it belongs to
    // this build. No text gives an empty configuration; a malformed text is an error.
    static engine::Result<std::shared_ptr<Config>> LoadConfigFromText(const std::optional<std::string>& configText);

    // Whether the last loaded text matched the build-time digest (false without a digest).
    static bool IsConfigFileUnchanged();
    // The build-time digest (32 lower-case hexadecimal digits), or none.
    static std::optional<std::string> GetConfigHash();

    // Forgets the loaded configuration.
    static void ResetConfigCache();

    // ---- 3. Patches

    // Applies a remote patch to the loaded configuration; a permanent one is stored and
    // re-applied at the next start. Refused (an error, nothing changed) when the text is not
    // JSON or when the stored counter-patch is missing; a patch identical to the applied one
    // is a success that changes nothing.
    static engine::Result<void> ApplyPatch(std::string_view patchText, bool permanent);

    // The counter-patch of `source` against the older counter-patch and the configuration: for
    // every key the patch touches, the value the packaged document had (from the older
    // counter-patch when the key was patched before, else from the configuration), and the
    // JSON null for keys the document lacked.
    static PropertyTreePtr ThreeWayMerge(const PropertyTree& source, const PropertyTree* firstCheck,
                                         const PropertyTree* secondCheck);
};

}  // namespace Mirelo
