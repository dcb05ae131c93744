#pragma once
// The requests that load a cached or shipped file into memory: as a texture (TextureRequest)
// or as an asset bundle (BundleRequest). Both are AssetRequests that tell listeners of their
// progress and of their end; they differ only in what they hold. Main thread only.
//
// Sections:
//   1. TextureLoadArgs
//   2. The request contracts (ITextureRequest, IBundleRequest)
//   3. LoadableAssetRequest: what both requests share
//   4. TextureRequest, BundleRequest

#include <memory>

#include "engine/core/Event.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureFormatCodes.h"
#include "engine/resources/AssetBundle.h"
#include "publisher/core/assets/AssetRequest.h"

namespace Mirelo::Assets {

// ---- 1. TextureLoadArgs ----------------------------------------------------------------------

struct TextureLoadArgs {
    // The engine's value for "every mip level".
    static constexpr int AllMipLevels = -1;

    // The engine's texture-format code (engine/render/TextureFormatCodes.h); by default the
    // two-channel format of 16 bits per channel. The decoder replaces it with the decoded
    // image's own format.
    int Format = engine::kTextureFormatCodeRG32;
    int MipCount = AllMipLevels;
    bool Linear = false;

    TextureLoadArgs() = default;
    explicit TextureLoadArgs(int format) : Format(format) {}
    TextureLoadArgs(int format, int mipCount, bool linear) : Format(format), MipCount(mipCount), Linear(linear) {}
};
using ITextureLoadArgs = TextureLoadArgs;

// ---- 2. Contracts -----------------------------------------------------------------------------

class ITextureRequest : public virtual IAssetRequest {
public:
    using Callback = std::function<void(ITextureRequest&)>;

    virtual std::shared_ptr<engine::Texture2D> LoadedTexture() const = 0;
    virtual void SetLoadedTexture(std::shared_ptr<engine::Texture2D> texture) = 0;
    virtual const Assets::TextureLoadArgs& GetTextureLoadArgs() const = 0;
    virtual engine::Subscription AddProgressUpdated(Callback callback) = 0;
    virtual void RemoveProgressUpdated(engine::Subscription token) = 0;
    virtual engine::Subscription AddFinished(Callback callback) = 0;
    virtual void RemoveFinished(engine::Subscription token) = 0;
};

class IBundleRequest : public virtual IAssetRequest {
public:
    using Callback = std::function<void(IBundleRequest&)>;

    virtual std::shared_ptr<engine::AssetBundle> Bundle() const = 0;
    virtual void SetBundle(std::shared_ptr<engine::AssetBundle> bundle) = 0;
    virtual engine::Subscription AddProgressUpdated(Callback callback) = 0;
    virtual void RemoveProgressUpdated(engine::Subscription token) = 0;
    virtual engine::Subscription AddFinished(Callback callback) = 0;
    virtual void RemoveFinished(engine::Subscription token) = 0;
};

// ---- 3. LoadableAssetRequest ------------------------------------------------------------------

// Setting the progress tells the progress listeners; finishing tells the finished listeners
// after the base has ended the request; a cancel that closed the request (status 499) tells
// them too.
template <class Contract>
class LoadableAssetRequest : public AssetRequest, public Contract {
public:
    using Callback = typename Contract::Callback;

    void SetProgress(float progress) override {
        AssetRequest::SetProgress(progress);
        progressUpdated_.Invoke(*this);
    }
    void Finish(bool success) override {
        AssetRequest::Finish(success);
        finished_.Invoke(*this);
    }
    void CancelDownload() override {
        AssetRequest::CancelDownload();
        if (StatusCode() == AssetsRequestStatusCode::ClientClosedRequest) finished_.Invoke(*this);
    }

    engine::Subscription AddProgressUpdated(Callback callback) override { return progressUpdated_.Add(std::move(callback)); }
    void RemoveProgressUpdated(engine::Subscription token) override { progressUpdated_.Remove(token); }
    engine::Subscription AddFinished(Callback callback) override { return finished_.Add(std::move(callback)); }
    void RemoveFinished(engine::Subscription token) override { finished_.Remove(token); }

private:
    engine::Event<Contract&> progressUpdated_;
    engine::Event<Contract&> finished_;
};

// ---- 4. TextureRequest, BundleRequest -----------------------------------------------------------

class TextureRequest final : public LoadableAssetRequest<ITextureRequest> {
public:
    TextureRequest() = default;
    explicit TextureRequest(Assets::TextureLoadArgs args) : textureLoadArgs_(args) {}

    std::shared_ptr<engine::Texture2D> LoadedTexture() const override { return loadedTexture_; }
    void SetLoadedTexture(std::shared_ptr<engine::Texture2D> texture) override { loadedTexture_ = std::move(texture); }
    const Assets::TextureLoadArgs& GetTextureLoadArgs() const override { return textureLoadArgs_; }

private:
    std::shared_ptr<engine::Texture2D> loadedTexture_;
    Assets::TextureLoadArgs textureLoadArgs_;
};

class BundleRequest final : public LoadableAssetRequest<IBundleRequest> {
public:
    std::shared_ptr<engine::AssetBundle> Bundle() const override { return bundle_; }
    void SetBundle(std::shared_ptr<engine::AssetBundle> bundle) override { bundle_ = std::move(bundle); }

private:
    std::shared_ptr<engine::AssetBundle> bundle_;
};

}  // namespace Mirelo::Assets
