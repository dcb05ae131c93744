#pragma once
// The consent-management platform, as the publisher's consent wrapper uses it, and its local
// stand-in.
//
// The stand-in knows a list of outside services (by the platform's template id), each with a
// configured answer: "granted", "denied", or "ask". A service set to "ask" is answered by
// whoever plays (the autopilot or a test) in a dialog: the first layer opens one when some
// service is still unanswered (or when forced), the second layer (the settings page) always
// opens one. Answers given in a dialog are kept for the rest of the run. Replies come after
// the reply delay on the configured thread; a configured failure answers every request with
// that error instead.
//
// Settings, section "consent":
//   services:            {"<template id>": "granted" | "denied" | "ask", ...} in reply order
//   replyDelaySeconds:   delay of every reply (default 0.2)
//   callbackThread:      "main", "worker" (default) or "caller"
//   failWith:            an error text; when set, every request fails with it

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/serialization/Json.h"
#include "platform/CallbackDispatcher.h"

namespace platform {

struct ConsentChoice {
    std::string templateId;
    bool granted = false;
    bool operator==(const ConsentChoice&) const = default;
};

struct ConsentPlatformReply {
    std::string error;  // empty when the request succeeded
    std::vector<ConsentChoice> consents;
    bool shouldCollectConsent = false;
};

using ConsentReplyCallback = std::function<void(const ConsentPlatformReply&)>;

class IConsentPlatform {
public:
    virtual ~IConsentPlatform() = default;
    // Shows the first layer when consent must still be collected (or when forced); otherwise
    // answers with the stored choices.
    virtual void ShowFirstLayerIfNeeded(bool forcePopupDisplay, ConsentReplyCallback reply) = 0;
    // Shows the full settings page; answers once the player closes it.
    virtual void ShowSecondLayer(ConsentReplyCallback reply) = 0;
};

enum class ConsentAnswer { Granted, Denied, Ask };

class LocalConsentPlatform final : public IConsentPlatform {
public:
    LocalConsentPlatform(std::shared_ptr<CallbackDispatcher> dispatcher, const engine::JsonNode& settings);

    void ShowFirstLayerIfNeeded(bool forcePopupDisplay, ConsentReplyCallback reply) override;
    void ShowSecondLayer(ConsentReplyCallback reply) override;

    // The open dialog, for the autopilot and tests.
    bool IsDialogOpen() const;
    // The services the open dialog asks about (the unanswered ones on the first layer, all on
    // the second).
    std::vector<std::string> DialogServices() const;
    // Answers every service of the open dialog; false when no dialog is open.
    bool AnswerDialog(bool grantAll);
    // Answers the listed services; the dialog's other services get `others`.
    bool AnswerDialog(const std::map<std::string, bool>& answers, bool others);
    int dialogsShown() const;

    // Scripting.
    void SetAnswer(std::string templateId, ConsentAnswer answer);
    void SetFailure(std::string error);
    void SetReplyDelay(double seconds);
    void SetCallbackThread(CallbackThread thread);
    // The choices a reply would carry now (answered services only).
    std::vector<ConsentChoice> StoredChoices() const;

private:
    struct Service {
        std::string templateId;
        ConsentAnswer configured = ConsentAnswer::Ask;
        int choice = -1;  // -1 unanswered, 0 denied, 1 granted
    };

    std::vector<ConsentChoice> StoredChoicesLocked() const;
    using Outgoing = std::pair<ConsentReplyCallback, ConsentPlatformReply>;
    void SendAfterUnlock(std::unique_lock<std::mutex>& lock, std::vector<Outgoing> outgoing);
    void Send(std::vector<Outgoing> outgoing, double delay, CallbackThread thread);

    std::shared_ptr<CallbackDispatcher> dispatcher_;
    mutable std::mutex mutex_;
    std::vector<Service> services_;
    double replyDelay_ = 0.2;
    CallbackThread thread_ = CallbackThread::Worker;
    std::string failure_;
    bool dialogOpen_ = false;
    bool dialogIsSecondLayer_ = false;
    std::vector<ConsentReplyCallback> waiting_;
    int dialogsShown_ = 0;
};

}  // namespace platform
