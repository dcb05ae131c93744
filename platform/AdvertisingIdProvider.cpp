/*
 * Answers advertising-id requests from values read out of the settings and replaceable at run
 * time. A fetch copies the current answer, delay and thread under the mutex, then hands the reply
 * to the dispatcher. The setters share that mutex, so they may be called from other threads and
 * affect later fetches only.
 */
#include "platform/AdvertisingIdProvider.h"

#include "engine/log/Debug.h"
#include "platform/Masking.h"
#include "platform/PlatformSettings.h"

namespace platform {

LocalAdvertisingIdProvider::LocalAdvertisingIdProvider(std::shared_ptr<CallbackDispatcher> dispatcher,
                                                       const engine::JsonNode& settings)
    : dispatcher_(std::move(dispatcher)) {
    const engine::JsonNode section = PlatformSettings::Section(settings, "advertisingId");
    answer_.id = PlatformSettings::Text(section, "id", "00000000-0000-0000-0000-000000000000");
    answer_.isLimitAdTrackingEnabled = PlatformSettings::Bool(section, "limitAdTracking", false);
    answer_.errorMessage = PlatformSettings::Text(section, "errorMessage", "");
    // The member's own initial value serves as the fallback, so the default is kept in one place;
    // the thread below works the same way.
    replyDelay_ = PlatformSettings::Number(section, "replyDelaySeconds", replyDelay_);
    thread_ = PlatformSettings::Thread(section, thread_, "advertisingId");
}

void LocalAdvertisingIdProvider::FetchAdvertisingIdInfo(std::function<void(const AdvertisingIdAnswer&)> reply) {
    AdvertisingIdAnswer answer;
    double delay;
    CallbackThread thread;
    {
        std::lock_guard lock(mutex_);
        // Counts requests, not delivered replies.
        ++fetchCount_;
        answer = answer_;
        delay = replyDelay_;
        thread = thread_;
    }
    engine::Debug::Log("Advertising id stand-in: answering id " + Mask(answer.id) + " limit ad tracking " +
                       (answer.isLimitAdTrackingEnabled ? "on" : "off"));
    // Scheduled outside the lock, so a reply may call back into this object. The lambda owns its
    // data and does not use the provider.
    dispatcher_->Schedule(
        delay, thread, [reply = std::move(reply), answer = std::move(answer)] { reply(answer); },
        "advertising id stand-in reply");
}

void LocalAdvertisingIdProvider::SetAnswer(AdvertisingIdAnswer answer) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(answer);
}

// Returns a copy, because a reference would be read without the lock.
AdvertisingIdAnswer LocalAdvertisingIdProvider::answer() const {
    std::lock_guard lock(mutex_);
    return answer_;
}

void LocalAdvertisingIdProvider::SetReplyDelay(double seconds) {
    std::lock_guard lock(mutex_);
    replyDelay_ = seconds;
}

void LocalAdvertisingIdProvider::SetCallbackThread(CallbackThread thread) {
    std::lock_guard lock(mutex_);
    thread_ = thread;
}

int LocalAdvertisingIdProvider::fetchCount() const {
    std::lock_guard lock(mutex_);
    return fetchCount_;
}

}  // namespace platform
