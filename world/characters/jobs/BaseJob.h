#pragma once
// BaseJob: one piece of work that an AI character's job manager runs, with a state, a free
// log and named status values. The manager runs one job at a time and drives the states;
// a job reports its own end by setting COMPLETED (Complete), which the manager notices on its
// next step.
//
// Jobs are shared objects: the manager holds them while they are listed, and the calls a job
// leaves behind on the scheduler hold only weak handles, so they never reach a freed job.
//
// Delayed calls of a job (its retries, its timers) go through InvokeForThisBegin: such a call
// acts only while the job is still its live owner's current ACTIVE job within the same begin.
// Each begin, pause, cancellation and completion by the manager ends every call of the ones
// before, and a newer call supersedes an older pending one, so a job has at most one chain
// of delayed calls and no earlier begin can act on a later one.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Ref.h"

class CharacterJobManager;

namespace Tavik::Core {
class BaseAICharacter;
}

class BaseJob : public std::enable_shared_from_this<BaseJob> {
public:
    using Callback = std::function<void()>;

    enum class JobState : std::int32_t { NONE = 0, ACTIVE = 1, PAUSED = 2, COMPLETED = 3, CANCELLED = 4 };

    virtual ~BaseJob() = default;

    std::vector<std::string> Log;
    std::map<std::string, std::string> Status;
    // Set on assignment (also when the assignment is refused).
    engine::Ref<Tavik::Core::BaseAICharacter> owner;
    std::int32_t priority = 0;
    std::string id;
    JobState state = JobState::NONE;

    virtual void OnBegin() = 0;
    virtual void Update() = 0;
    virtual void OnCompleted() = 0;
    virtual void OnPaused() = 0;
    virtual void OnCancelled() = 0;
    virtual std::string GetName() const = 0;

    void AddJobLog(std::string log) { Log.push_back(std::move(log)); }
    // Every line followed by a line feed.
    std::string fullLog() const;
    void ClearLog() { Log = {}; }

    template <class T>
    void SetJobStatus(const std::string& statusId, const T& data) {
        if constexpr (std::is_convertible_v<const T&, std::string>) {
            Status[statusId] = std::string(data);
        } else {
            std::ostringstream text;
            text << data;
            Status[statusId] = text.str();
        }
    }

    // Plain assignment, no events.
    void SetState(JobState newState) { state = newState; }
    void Complete() { state = JobState::COMPLETED; }

protected:
    // Runs `action` after `delaySeconds` of real time if the job is then still the current
    // ACTIVE job of its live owner and neither begun, paused, cancelled nor completed by the
    // manager meanwhile, and no later call of this kind was made.
    void InvokeForThisBegin(Callback action, float delaySeconds);
    // Whether the job is its live owner's current job and ACTIVE.
    bool IsCurrentAndActive() const;

private:
    friend class CharacterJobManager;
    // Ends every pending delayed call of this job.
    void EndDelayedCalls() { ++callSerial_; }

    std::uint64_t callSerial_ = 0;
};
