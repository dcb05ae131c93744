/*
 * Copies one ad kind's remote settings into the fields of the mechanism that owns them.
 * CpMechanismKeys builds the key names, Read writes through the references it is given, and Hook
 * ties the caller's read function to remote configuration loads and its stop function to the
 * core's shutdown. Unhook needs the same two tokens that Hook filled in.
 */
#include "publisher/sdk/CpMechanismSettings.h"

#include <utility>

#include "engine/text/Culture.h"
#include "publisher/core/firebase/FirebaseRemoteConfig.h"
#include "publisher/core/services/Core.h"
#include "publisher/sdk/CrossPromoAds.h"

namespace Vandrel::Lumbra {

CpMechanismKeys::CpMechanismKeys(std::string_view adKind)
    : possibleFirst("Cp" + std::string(adKind) + "PossibleFirst"),
      interval("Quenta" + std::string(adKind) + "Interval"),
      maxNumber("Quenta" + std::string(adKind) + "MaxNumber"),
      availabilityCheck("Cp" + std::string(adKind) + "AvailabilityCheck"),
      preFillDelay("Cp" + std::string(adKind) + "PreFillDelay") {}

void CpMechanismSettings::Read(const CpMechanismKeys& keys, const CpMechanismFields& fields,
                               UnparsableDelay unparsableDelay) {
    // Only the exact text "TRUE" sets the flag, and no value clears it.
    if (CrossPromoAds::GetParameter(keys.possibleFirst) == "TRUE") fields.firstNonCPFired = true;
    if (std::string text = CrossPromoAds::GetParameter(keys.interval); !text.empty()) {
        fields.interval = CrossPromoAds::ParseInt(text).value_or(0);
    }
    if (std::string text = CrossPromoAds::GetParameter(keys.maxNumber); !text.empty()) {
        // A limit that does not parse becomes -1, whereas an interval that does not parse becomes
        // 0.
        fields.maxNumber = CrossPromoAds::ParseInt(text).value_or(-1);
    }
    // This comparison ignores case, and the setting can only switch the check off.
    if (engine::ToUpper(CrossPromoAds::GetParameter(keys.availabilityCheck), engine::Culture::Invariant()) == "FALSE") {
        fields.availabilityCheck = false;
    }
    if (std::string text = CrossPromoAds::GetParameter(keys.preFillDelay); !text.empty()) {
        auto delay = CrossPromoAds::ParseFloat(text);
        fields.preFillDelay = delay.value_or(-1.0f);
        if (delay || unparsableDelay == UnparsableDelay::SwitchesDelayOff) {
            // Both times must be positive: a delay of 5 with a mediationStartTime of 12 switches
            // it on, but with a start time of 0 it stays off. The start time therefore has to be
            // set before Read.
            fields.delayIsOn = fields.mediationStartTime > 0.0f && fields.preFillDelay > 0.0f;
        }
    }
}

void CpMechanismSettings::Hook(engine::Object* owner, std::function<void()> readConfiguration,
                               std::function<void()> onCoreStopping, engine::Subscription& remoteLoaded,
                               engine::Subscription& coreStopping) {
    if (auto* remote = Mirelo::Core::GetService<Mirelo::IFirebaseRemoteConfigService>()) {
        // A load that is already over will not reach the handler added below, so its values are
        // read here, before readConfiguration is moved away.
        if (remote->IsRemoteConfigLoaded()) readConfiguration();
        remoteLoaded = remote->RemoteConfigLoadingSucceeded().Add(
            owner, [read = std::move(readConfiguration)](const Mirelo::RemoteConfigValues&) { read(); });
    }
    coreStopping = Mirelo::Core::WillDeinitialize().Add(owner, std::move(onCoreStopping));
}

void CpMechanismSettings::Unhook(engine::Subscription& remoteLoaded, engine::Subscription& coreStopping) {
    if (auto* remote = Mirelo::Core::GetService<Mirelo::IFirebaseRemoteConfigService>()) {
        remote->RemoteConfigLoadingSucceeded().Remove(remoteLoaded);
    }
    Mirelo::Core::WillDeinitialize().Remove(coreStopping);
    remoteLoaded = {};
    coreStopping = {};
}

}  // namespace Vandrel::Lumbra
