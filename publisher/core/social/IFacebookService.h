#pragma once
// IFacebookService: the social-network SDK behind one service. It starts the SDK once the
// advertising-identifier answer is known, passes the player's consents to it, logs app events
// (holding those that come before the SDK is up), purchases and the standard game events, and
// offers login, logout, graph queries, link sharing and invitations. Main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/Event.h"
#include "platform/DeviceNotifications.h"
#include "publisher/core/services/CoreService.h"

namespace Mirelo {

using FacebookParameterValue = std::variant<std::int32_t, float, double, std::string>;
using FacebookParameters = std::map<std::string, FacebookParameterValue>;
// The request method of a graph query: the SDK's own.
using HttpMethod = platform::SocialHttpMethod;

// The fields of a multipart form, in the order added.
struct GraphForm {
    std::vector<std::pair<std::string, std::string>> fields;
    void AddField(std::string name, std::string value) { fields.emplace_back(std::move(name), std::move(value)); }
};

// ---- Result records -----------------------------------------------------------------------------

struct Result {
    std::string Error;
    bool Cancelled = false;
    std::map<std::string, std::string> ResultDictionary;
    std::string RawResult;
    virtual ~Result() = default;
    virtual std::string ToString() const;
};

// Its text never holds the access token, the authentication token or the raw answer.
struct LoginResult : Result {
    bool IsLoggedIn = false;
    std::string AuthenticationTokenString;
    std::string UserId;
    std::string AccessTokenString;
    std::string ExpirationTime;
    std::vector<std::string> Permissions;
    std::string ToString() const override;
};

struct GraphApiResult : Result {
    std::vector<std::string> ResultList;
    bool Texture = false;  // whether the query gave a picture
    std::string ToString() const override;
};

struct ShareResult : Result {
    std::string PostId;
    std::string ToString() const override;
};

struct InviteResult : Result {
    std::string RequestId;
    std::vector<std::string> Recipients;
    std::string ToString() const override;
};

// ---- The service contract -----------------------------------------------------------------------

class IFacebookService : public virtual ICoreService {
public:
    template <class R>
    using Callback = std::function<void(const R&)>;

    // Raised once the SDK is up and this service has passed the consents and the held events.
    virtual engine::SyncEvent<>& SdkInitialized() = 0;
    virtual engine::SyncEvent<>& ViewWillShow() = 0;
    virtual engine::SyncEvent<>& ViewClosed() = 0;

    // The SDK reports itself initialised.
    virtual bool IsSdkInitialized() const = 0;
    virtual bool IsLoggedIn() const = 0;

    // Starts the SDK now, unless it is up or starting.
    virtual void InitializeSdk() = 0;
    // Starts the SDK once the advertising-identifier answer is known (now when it is): what
    // the game's start-up asks for, so that the SDK never runs before the consent answer.
    virtual void InitializeSdkAfterConsent() = 0;

    virtual void FacebookLogin(const std::vector<std::string>& permissions, Callback<LoginResult> callback) = 0;
    virtual void FacebookLogin(const std::vector<std::string>& permissions, bool readPermission,
                               Callback<LoginResult> callback) = 0;
    virtual void FacebookLogout() = 0;

    virtual void LogEvent(const std::string& logEventName) = 0;
    virtual void LogEvent(const std::string& logEventName, std::optional<float> valueToSum,
                          const FacebookParameters& parameters) = 0;
    virtual void LogPurchase(float purchaseValue, const std::string& currency) = 0;
    virtual void LogPurchase(float purchaseValue, const std::string& currency, const FacebookParameters& parameters) = 0;
    virtual void LogLevelEvent(std::int32_t level) = 0;
    virtual void LogCompletedTutorial(const std::string& contentId, bool success) = 0;
    virtual void LogSpentCreditsEvent(const std::string& contentId, const std::string& contentType, float totalValue) = 0;

    virtual void GraphApiCall(const std::string& query, HttpMethod method, Callback<GraphApiResult> callback) = 0;
    virtual void GraphApiCall(const std::string& query, HttpMethod method, const GraphForm& form,
                              Callback<GraphApiResult> callback) = 0;
    virtual void GraphApiCall(const std::string& query, HttpMethod method,
                              const std::map<std::string, std::string>& formData, Callback<GraphApiResult> callback) = 0;
    virtual void ShareLink(const std::string& link, Callback<ShareResult> callback) = 0;
    virtual void Invite(const std::string& message, Callback<InviteResult> callback) = 0;
};

}  // namespace Mirelo
