/*
 * Gates each play request on the stored preference, which is read anew on every call, so a changed
 * setting takes effect at the next request.
 */
#include "framework/input/HapticUtil.h"

#include "engine/loop/Time.h"
#include "engine/storage/PreferenceStore.h"
#include "framework/runtime/CInvoker.h"

bool HapticUtil::hapticsEnabled() {
    return engine::PreferenceStore::Current().GetInt(kHapticsEnabledKey, 1) != 0;
}

void HapticUtil::Haptic(engine::HapticKind haptic) {
    if (hapticsEnabled()) engine::Haptics::Play(haptic);
}

void HapticUtil::LimitedHaptic(float frequency, engine::HapticKind haptic) {
    if (!hapticsEnabled()) return;
    float now = engine::Time::time();
    if (now - lastLimitedHaptic < frequency) return;
    // Stamped only when a haptic plays, so refused requests do not lengthen the wait.
    lastLimitedHaptic = now;
    engine::Haptics::Play(haptic);
}

void HapticUtil::SuccessHaptic(engine::HapticKind haptic) {
    if (!hapticsEnabled()) return;
    for (int i = 0; i < 6; ++i)
        Tavik::Core::CInvoker::InvokeDelayed([haptic] { engine::Haptics::Play(haptic); }, 0.25f * static_cast<float>(i),
                                             "");
}
