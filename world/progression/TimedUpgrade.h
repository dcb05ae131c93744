#pragma once
// TimedUpgrade: one timed booster: a named advantage that runs until an end instant of the
// wall clock, survives restarts, may be permanent, and announces its begin, its expiry and
// every change of its time.
//
// The end instant is a local date and time written as text in the current culture (its
// general date and long time form); empty means now. Text that no longer reads as a date (a
// changed culture, a damaged save) counts as the earliest instant, so the booster simply
// expires at the next check instead of running for ever or failing.

#include <memory>
#include <optional>
#include <string>

#include "engine/core/Event.h"
#include "engine/render/Sprite.h"
#include "engine/loop/DateTime.h"
#include "engine/types/Fields.h"

class TimedUpgrade {
public:
    std::string id;
    std::string name;
    std::string longDescription;
    std::string affectDescription;
    std::shared_ptr<engine::Sprite> icon;
    // Cap on the remaining time when time is added to a running booster; 0: no cap.
    double maxSeconds = 600;
    // Forced to expire when the manager starts and whenever the app resumes or regains focus.
    bool expireOnAppReload = false;
    bool isActive = false;
    bool isPermament = false;
    std::string endTime;

    engine::Event<> onBegin;
    engine::Event<> onExpire;
    engine::Event<> onValueChanged;

    // The saved fields, in the order they are written; the notifications are not among them.
    void Fields(engine::FieldVisitor& v);

    // The end instant; now when endTime is empty, the earliest instant when it does not read.
    engine::DateTime GetEndTime() const;
    // The end instant, or none when endTime is set but does not read as a date.
    std::optional<engine::DateTime> TryGetEndTime() const;
    // GetEndTime() minus now, in seconds; negative once the end has passed.
    double GetSecondsLeft() const;
    // "{minutes}:{seconds:00}" of the time left: hours dropped, and a span past its end shows
    // the signs it has (three seconds after the end reads 0:-03).
    std::string GetTimeLeftString() const;
    // A booster that is not permanent gets the earliest instant as its end.
    void ForceExpire();

    // `instant` as end-time text in the current culture.
    static std::string ToEndTimeText(engine::DateTime instant);
};
