#pragma once
// Semaphore: a counting lock for main-thread work. Raise and Release nest; Locked is raised when
// the count leaves zero and Unlocked when it returns to it.

#include "engine/core/Event.h"

namespace Mirelo {

class Semaphore {
public:
    engine::Event<> Unlocked;
    engine::Event<> Locked;

    int Value() const { return value_; }
    bool IsLocked() const { return value_ != 0; }
    bool IsUnlocked() const { return value_ == 0; }

    void Raise();
    // A release at zero is reported through the error policy and changes nothing.
    void Release();

private:
    int value_ = 0;
};

}  // namespace Mirelo
