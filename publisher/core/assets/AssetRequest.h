#pragma once
// AssetRequest: the shared part of the requests that load a cached file into memory (textures,
// asset bundles): its state, its outcome, and the download it may be waiting for. Main thread
// only.

#include <cstdint>
#include <memory>
#include <string>

#include "publisher/core/assets/AssetsTypes.h"

namespace Mirelo::Assets {

class AssetRequest : public virtual IAssetRequest {
public:
    AssetRequestState State() const override { return state_; }
    void SetState(AssetRequestState state) { state_ = state; }
    bool IsDone() const override { return isDone_; }
    bool IsSuccessful() const override { return isSuccessful_; }
    std::string Error() const override { return error_; }
    void SetError(std::string error) override { error_ = std::move(error); }
    std::int32_t StatusCode() const override { return statusCode_; }
    void SetStatusCode(std::int32_t code) override { statusCode_ = code; }
    float Progress() const override { return progress_; }
    // Subclasses override it to tell their progress listeners.
    virtual void SetProgress(float progress) { progress_ = progress; }

    // The download this request waits for, if any.
    std::shared_ptr<IAssetFileDownloadRequest> FileDownloadRequest;

    // Ends the request: progress 1, done, Idle; a failure without an error text becomes an
    // unknown error.
    virtual void Finish(bool success);
    // Only while downloading: stops the download and ends the request as closed by the client.
    void CancelDownload() override;

private:
    AssetRequestState state_ = AssetRequestState::Idle;
    bool isDone_ = false;
    bool isSuccessful_ = false;
    std::string error_;
    std::int32_t statusCode_ = AssetsRequestStatusCode::Success;
    float progress_ = 0.0f;
};

}  // namespace Mirelo::Assets
