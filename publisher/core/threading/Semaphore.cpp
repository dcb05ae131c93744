/*
 * The count changes before Locked or Unlocked is invoked, so a handler that asks IsLocked, as
 * Worker's TryRun does, sees the new state.
 */
#include "publisher/core/threading/Semaphore.h"

#include "publisher/core/utilities/Errors.h"
#include "publisher/core/utilities/Exceptions.h"

namespace Mirelo {

void Semaphore::Raise() {
    if (value_++ == 0) Locked.Invoke();
}

void Semaphore::Release() {
    if (value_ == 0) {
        Exceptions::Throw(InvalidOperationException("Semaphore exception: Value is 0 when trying to release"));
        return;
    }
    if (--value_ == 0) Unlocked.Invoke();
}

}  // namespace Mirelo
