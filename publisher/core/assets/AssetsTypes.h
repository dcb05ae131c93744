#pragma once
// The values of the asset download cache: status codes, the metadata file beside every cached
// file, the configuration node "CoreAssets", and the contracts of download and asset requests.
//
// Sections:
//   1. AssetsRequestStatusCode
//   2. AssetMetadata (the ".meta" file) and the content-type table
//   3. Configuration: AssetsConfigNode and the configured resources
//   4. IAssetFileDownloadRequest, IAssetRequest, AssetRequestState

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "publisher/core/config/ConfigNode.h"

namespace Mirelo::Assets {

class AssetRequest;

// ---- 1. AssetsRequestStatusCode ------------------------------------------------------------------

struct AssetsRequestStatusCode {
    static constexpr std::int32_t Success = 0;
    static constexpr std::int32_t UnknownError = 1;
    static constexpr std::int32_t ResourceSaveFailed = 100;
    static constexpr std::int32_t NoSpaceOnDisk = 101;
    static constexpr std::int32_t ResourceLoadFailed = 200;
    static constexpr std::int32_t BadWebRequest = 400;
    static constexpr std::int32_t WebRequestCanceled = 401;
    static constexpr std::int32_t AlreadyDownloading = 402;
    static constexpr std::int32_t ClientClosedRequest = 499;
    static constexpr std::int32_t ServerError = 500;

    // The message of a code; empty for a code that has none.
    static std::string_view GetMessage(std::int32_t code);
    // A file downloader code in this table's terms (a time-out is an unknown error here).
    static std::int32_t AnalyzeFileDownloaderStatusCode(std::int32_t fileDownloaderCode);
};

// ---- 2. AssetMetadata ----------------------------------------------------------------------------

// What the cache knows of one file; its JSON members are written in this order.
struct AssetMetadata {
    std::uint32_t fileVersion = 0;
    std::string mimeType;
    std::string fileExtension;

    template <class V>
    void Fields(V& v) {
        v("fileVersion", fileVersion);
        v("mimeType", mimeType);
        v("fileExtension", fileExtension);
    }
};

// The extension for a "Content-Type" value, compared exactly; empty for anything else.
std::string_view ExtensionForContentType(std::string_view contentType);
// True for the extensions the table can give (and the empty one). Metadata that names another
// extension is not ours and is never used to build a path.
bool IsKnownFileExtension(std::string_view extension);

// ---- 3. Configuration ----------------------------------------------------------------------------

struct AssetsServerConfig {
    std::string url;

    template <class V>
    void Fields(V& v) {
        v("url", url);
    }
};

struct AssetsResourceVariant {
    std::string identifier;
    std::string resourceName;
    std::uint32_t requiredVersion = 1;
    std::string serverRelativePath;
    AssetsServerConfig customServerConfig;
    std::string streamingAssetsPath;
    std::uint32_t versionInStreamingAssets = 1;

    // At run time: the request now downloading this variant, or none. Not configuration.
    std::shared_ptr<AssetRequest> DownloadRequest;

    template <class V>
    void Fields(V& v) {
        v("identifier", identifier);
        v("resourceName", resourceName);
        v("requiredVersion", requiredVersion);
        v("serverRelativePath", serverRelativePath);
        v("customServerConfig", customServerConfig);
        v("streamingAssetsPath", streamingAssetsPath);
        v("versionInStreamingAssets", versionInStreamingAssets);
    }
};

struct AssetsResource {
    std::string identifier;
    AssetsResourceVariant defaultVariant;
    std::vector<AssetsResourceVariant> variants;

    bool HasVariants() const { return !variants.empty(); }
    // The variants, or the default variant alone when there are none.
    std::vector<AssetsResourceVariant> GetVariants() const {
        return HasVariants() ? variants : std::vector<AssetsResourceVariant>{defaultVariant};
    }
    // The same as pointers into this resource, for the run-time state of the variants.
    std::vector<AssetsResourceVariant*> VariantsInPlace() {
        if (!HasVariants()) return {&defaultVariant};
        std::vector<AssetsResourceVariant*> list;
        for (auto& variant : variants) list.push_back(&variant);
        return list;
    }

    template <class V>
    void Fields(V& v) {
        v("identifier", identifier);
        v("defaultVariant", defaultVariant);
        v("variants", variants);
    }
};

class AssetsConfigNode : public ConfigNode {
public:
    static constexpr const char* ConfigKey = "CoreAssets";
    static constexpr const char* DefaultAssetName = "Assets Config Node";

    int timeout = 60000;                  // milliseconds
    int temporaryResourcesRetention = 7;  // days
    AssetsServerConfig serverConfig;
    std::vector<AssetsResource> resources;

    std::string Key() const override { return ConfigKey; }
    // The retention as a time span; a negative count of days keeps nothing back.
    std::int64_t RetentionSeconds() const {
        return static_cast<std::int64_t>(temporaryResourcesRetention) * 24 * 60 * 60;
    }

    template <class V>
    void Fields(V& v) {
        v("timeout", timeout);
        v("temporaryResourcesRetention", temporaryResourcesRetention);
        v("serverConfig", serverConfig);
        v("resources", resources);
    }
};

// The same node under its other class name.
using AssetsConfig = AssetsConfigNode;

// ---- 4. Requests ---------------------------------------------------------------------------------

class IAssetFileDownloadRequest {
public:
    using ProgressCallback = std::function<void(float)>;
    using RequestCallback = std::function<void(const std::shared_ptr<IAssetFileDownloadRequest>&)>;

    virtual ~IAssetFileDownloadRequest() = default;
    virtual bool IsDone() const = 0;
    virtual bool IsSuccessful() const = 0;
    virtual std::int32_t StatusCode() const = 0;
    virtual void SetStatusCode(std::int32_t code) = 0;
    virtual std::string Error() const = 0;
    // Absolute path of the file in the cache; none when there is no file.
    virtual std::optional<std::string> DestinationPath() const = 0;
    // Cache-relative path of the saved file with its extension; none until a download saved it.
    virtual std::optional<std::string> DownloadedFileLocation() const = 0;
    virtual std::string FileUrl() const = 0;
    virtual void StartDownload(ProgressCallback progressChangedTo, RequestCallback succeeded,
                               RequestCallback failed) = 0;
    virtual void StartDownload() = 0;
    virtual void CancelDownload() = 0;
};

enum class AssetRequestState : std::int32_t { Idle = 0, Downloading = 1, Loading = 2 };

class IAssetRequest {
public:
    virtual ~IAssetRequest() = default;
    virtual AssetRequestState State() const = 0;
    virtual bool IsDone() const = 0;
    virtual bool IsSuccessful() const = 0;
    virtual std::string Error() const = 0;
    virtual void SetError(std::string error) = 0;
    virtual std::int32_t StatusCode() const = 0;
    virtual void SetStatusCode(std::int32_t code) = 0;
    virtual float Progress() const = 0;
    virtual void CancelDownload() = 0;
};

}  // namespace Mirelo::Assets
