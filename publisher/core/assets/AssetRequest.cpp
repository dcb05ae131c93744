/*
 * Ends a load request, by outcome or by client cancel; both paths settle the result first, then
 * report progress 1, and only then turn done and Idle.
 */
#include "publisher/core/assets/AssetRequest.h"

#include "publisher/core/logging/Log.h"

namespace Mirelo::Assets {

void AssetRequest::Finish(bool success) {
    if (success) {
        isSuccessful_ = true;
        Log::Info("Asset request has been completed.");
    } else {
        isSuccessful_ = false;
        // An empty error text also overwrites a status code set earlier.
        if (error_.empty()) {
            error_ = "Unknown texture request error.";
            statusCode_ = AssetsRequestStatusCode::UnknownError;
            Log::Error("Asset request finished with an unknown error.");
        } else {
            Log::ErrorFormat("Asset request finished with an error: \"{0}\".", error_);
        }
    }
    // Virtual call: progress listeners run here and still see IsDone false.
    SetProgress(1.0f);
    isDone_ = true;
    state_ = AssetRequestState::Idle;
}

void AssetRequest::CancelDownload() {
    if (state_ != AssetRequestState::Downloading) {
        Log::Warning("Cannot cancel request which is currently not downloading file.");
        return;
    }
    if (FileDownloadRequest) FileDownloadRequest->CancelDownload();
    // Written after the download's cancel, so these values win over any its callbacks store during
    // that call.
    isSuccessful_ = false;
    error_ = "Client closed the request.";
    statusCode_ = AssetsRequestStatusCode::ClientClosedRequest;
    SetProgress(1.0f);
    isDone_ = true;
    state_ = AssetRequestState::Idle;
}

}  // namespace Mirelo::Assets
