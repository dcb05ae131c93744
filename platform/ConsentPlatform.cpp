/*
 * Simulates a consent dialog whose answers come from code instead of a screen. A request either
 * gets a reply straight away, with the configured error or the stored choices, or its callback
 * joins waiting_ until AnswerDialog closes the dialog and answers everyone waiting. Services,
 * dialog state and reply settings share one mutex. Replies are collected under that lock but
 * handed to the dispatcher only after it is released, because on the Caller thread they run inside
 * the very call that sends them.
 */
#include "platform/ConsentPlatform.h"

#include <algorithm>

#include "engine/log/Debug.h"
#include "platform/PlatformSettings.h"

namespace platform {

LocalConsentPlatform::LocalConsentPlatform(std::shared_ptr<CallbackDispatcher> dispatcher,
                                           const engine::JsonNode& settings)
    : dispatcher_(std::move(dispatcher)) {
    const engine::JsonNode section = PlatformSettings::Section(settings, "consent");
    replyDelay_ = PlatformSettings::Number(section, "replyDelaySeconds", replyDelay_);
    failure_ = PlatformSettings::Text(section, "failWith", "");
    thread_ = PlatformSettings::Thread(section, thread_, "consent");
    auto services = section.find("services");
    if (services != section.end() && services->is_object()) {
        for (auto it = services->begin(); it != services->end(); ++it) {
            const std::string answer = it.value().is_string() ? it.value().get<std::string>() : std::string();
            Service service{it.key(), ConsentAnswer::Ask, -1};
            if (answer == "granted") {
                service.configured = ConsentAnswer::Granted;
            } else if (answer == "denied") {
                service.configured = ConsentAnswer::Denied;
            } else if (answer != "ask") {
                engine::Debug::LogWarning("Platform settings, consent: service " + it.key() + " has answer '" + answer +
                                          "'; expected granted, denied or ask; it is asked");
            }
            // The comparison turns into 1 for granted and 0 for denied; a service left on Ask
            // keeps -1, which is what makes the first layer open a dialog.
            if (service.configured != ConsentAnswer::Ask) service.choice = service.configured == ConsentAnswer::Granted;
            services_.push_back(std::move(service));
        }
    }
}

// The caller must hold mutex_. Unanswered services are left out, so the result may be shorter than
// services_, but it keeps their order.
std::vector<ConsentChoice> LocalConsentPlatform::StoredChoicesLocked() const {
    std::vector<ConsentChoice> choices;
    for (const auto& service : services_) {
        if (service.choice >= 0) choices.push_back({service.templateId, service.choice == 1});
    }
    return choices;
}

std::vector<ConsentChoice> LocalConsentPlatform::StoredChoices() const {
    std::lock_guard lock(mutex_);
    return StoredChoicesLocked();
}

// Expects the lock to be held and returns with it released, so callers must not touch shared state
// afterwards. Delay and thread are copied first, since another thread may change them as soon as
// the mutex is free.
void LocalConsentPlatform::SendAfterUnlock(std::unique_lock<std::mutex>& lock, std::vector<Outgoing> outgoing) {
    const double delay = replyDelay_;
    const CallbackThread thread = thread_;
    lock.unlock();
    Send(std::move(outgoing), delay, thread);
}

void LocalConsentPlatform::Send(std::vector<Outgoing> outgoing, double delay, CallbackThread thread) {
    // Sent without the lock: a reply on the calling thread may ask the platform again.
    for (auto& [reply, answer] : outgoing) {
        dispatcher_->Schedule(
            delay, thread, [reply = std::move(reply), answer = std::move(answer)] { reply(answer); },
            "consent platform stand-in reply");
    }
}

void LocalConsentPlatform::ShowFirstLayerIfNeeded(bool forcePopupDisplay, ConsentReplyCallback reply) {
    std::vector<Outgoing> outgoing;
    std::unique_lock lock(mutex_);
    if (!failure_.empty()) {
        engine::Debug::Log("Consent platform stand-in: request fails with '" + failure_ + "' (as configured)");
        outgoing.emplace_back(std::move(reply), ConsentPlatformReply{failure_, {}, false});
        SendAfterUnlock(lock, std::move(outgoing));
        return;
    }
    // With no services configured this is false, so an unforced request is answered at once with
    // an empty list of choices.
    const bool unanswered =
        std::any_of(services_.begin(), services_.end(), [](const Service& service) { return service.choice < 0; });
    if (!unanswered && !forcePopupDisplay && !dialogOpen_) {
        outgoing.emplace_back(std::move(reply), ConsentPlatformReply{{}, StoredChoicesLocked(), false});
        SendAfterUnlock(lock, std::move(outgoing));
        return;
    }
    if (!dialogOpen_) {
        dialogOpen_ = true;
        dialogIsSecondLayer_ = false;
        ++dialogsShown_;
        engine::Debug::Log("Consent platform stand-in: consent dialog open, waiting for the player");
    }
    // A request made while a dialog is open joins it, even if every service has been answered, and
    // adds nothing to dialogsShown_.
    waiting_.push_back(std::move(reply));
}

void LocalConsentPlatform::ShowSecondLayer(ConsentReplyCallback reply) {
    std::vector<Outgoing> outgoing;
    std::unique_lock lock(mutex_);
    if (!failure_.empty()) {
        engine::Debug::Log("Consent platform stand-in: request fails with '" + failure_ + "' (as configured)");
        outgoing.emplace_back(std::move(reply), ConsentPlatformReply{failure_, {}, false});
        SendAfterUnlock(lock, std::move(outgoing));
        return;
    }
    // An open first-layer dialog is turned into the settings page instead of being counted as a
    // second dialog; its earlier callbacks stay in waiting_ and are answered together with this
    // one.
    if (!dialogOpen_) {
        dialogOpen_ = true;
        ++dialogsShown_;
        engine::Debug::Log("Consent platform stand-in: consent settings open, waiting for the player");
    }
    // The settings page covers every service, also when it opens over a first-layer dialog.
    dialogIsSecondLayer_ = true;
    waiting_.push_back(std::move(reply));
}

bool LocalConsentPlatform::IsDialogOpen() const {
    std::lock_guard lock(mutex_);
    return dialogOpen_;
}

std::vector<std::string> LocalConsentPlatform::DialogServices() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> asked;
    if (!dialogOpen_) return asked;
    for (const auto& service : services_) {
        if (dialogIsSecondLayer_ || service.choice < 0) asked.push_back(service.templateId);
    }
    return asked;
}

bool LocalConsentPlatform::AnswerDialog(bool grantAll) { return AnswerDialog({}, grantAll); }

bool LocalConsentPlatform::AnswerDialog(const std::map<std::string, bool>& answers, bool others) {
    std::vector<Outgoing> outgoing;
    std::unique_lock lock(mutex_);
    if (!dialogOpen_) return false;
    // A listed answer is applied even to a service the first layer did not ask about, and ids that
    // match no service are ignored. For example, on the first layer with A granted and B
    // unanswered, an empty map and others = false leave A at 1 and set B to 0.
    for (auto& service : services_) {
        auto given = answers.find(service.templateId);
        if (given != answers.end()) {
            service.choice = given->second ? 1 : 0;
        } else if (dialogIsSecondLayer_ || service.choice < 0) {
            service.choice = others ? 1 : 0;
        }
    }
    dialogOpen_ = false;
    engine::Debug::Log("Consent platform stand-in: dialog answered");
    std::vector<ConsentReplyCallback> waiting;
    // The list is emptied and the dialog marked closed before any reply goes out, so a reply that
    // asks again starts a new dialog and its callback waits for that one.
    waiting.swap(waiting_);
    for (auto& reply : waiting) outgoing.emplace_back(std::move(reply), ConsentPlatformReply{{}, StoredChoicesLocked(), true});
    SendAfterUnlock(lock, std::move(outgoing));
    return true;
}

int LocalConsentPlatform::dialogsShown() const {
    std::lock_guard lock(mutex_);
    return dialogsShown_;
}

void LocalConsentPlatform::SetAnswer(std::string templateId, ConsentAnswer answer) {
    std::lock_guard lock(mutex_);
    auto found = std::find_if(services_.begin(), services_.end(),
                              [&](const Service& service) { return service.templateId == templateId; });
    // The id is moved only after the search has finished with it. Inserting can reallocate the
    // vector, so found takes the iterator that insert returns.
    if (found == services_.end()) found = services_.insert(services_.end(), Service{std::move(templateId)});
    found->configured = answer;
    // Replaces whatever the player chose earlier; Ask puts the service back to unanswered.
    found->choice = answer == ConsentAnswer::Ask ? -1 : (answer == ConsentAnswer::Granted ? 1 : 0);
}

void LocalConsentPlatform::SetFailure(std::string error) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(error);
}

void LocalConsentPlatform::SetReplyDelay(double seconds) {
    std::lock_guard lock(mutex_);
    // Read when a reply is sent, so a request still waiting on a dialog uses the new delay, while
    // replies already scheduled keep the old one.
    replyDelay_ = seconds;
}

void LocalConsentPlatform::SetCallbackThread(CallbackThread thread) {
    std::lock_guard lock(mutex_);
    thread_ = thread;
}

}  // namespace platform
