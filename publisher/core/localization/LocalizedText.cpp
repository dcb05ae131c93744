/*
 * Works out the text of a key or raw entry, fills in its parameters and keeps the result until
 * something changes. The setters store their input and call MarkDirty, which tells listeners first
 * and then recomputes, unless a batch edit leaves that to EndBatchEdit or the next Value(). A text
 * used as a parameter passes its change outward through BecameDirty, and the outer text reads it
 * back through Parameters().
 */
#include "publisher/core/localization/LocalizedText.h"

#include <span>
#include <stdexcept>

#include "engine/text/Culture.h"
#include "engine/text/Format.h"
#include "engine/types/Types.h"
#include "publisher/core/localization/ILocalizationService.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/services/Core.h"
#include "publisher/core/services/ServiceDeclarations.h"

ENGINE_REGISTER(Mirelo::Localization::ILocalizationService, Mirelo::ICoreService);

MIRELO_DECLARE_SERVICE(Mirelo::Localization::ILocalizationService,
                       Mirelo::ServiceDeclaration()
                           .TypeKey("servicesFacade/servicesConfig/localizationServiceType",
                                    "Mirelo.Localization.LocalizationService")
                           .FailCoreOnFailure());

namespace Mirelo::Localization {

namespace {

LocalizedEntry::Source& LocalizationSource() {
    static LocalizedEntry::Source source;
    return source;
}

ILocalizationService* Localization() {
    // A source that is set has the last word: when it returns null, Core is not asked and key
    // entries give their raw string.
    if (const auto& source = LocalizationSource()) return source();
    return Core::GetService<ILocalizationService>();
}

}  // namespace

void LocalizedEntry::SetLocalizationSource(Source source) { LocalizationSource() = std::move(source); }

std::string LocalizedEntry::Value() const {
    if (isValueLocalizedStringKey) {
        ILocalizationService* localization = Localization();
        if (localization && localization->IsInitialized()) return localization->Translate(localizedStringKey);
    }
    // Also reached by a key entry while the service is absent or not initialized; one made by
    // Key() has an empty raw string and gives empty text.
    return rawString;
}

LocalizedText::LocalizedText(LocalizedEntry entry, std::vector<Parameter> parameters)
    : localizedEntry(std::move(entry)), localizedTextParams(std::move(parameters)) {
    WatchParameters();
}

LocalizedText::~LocalizedText() { UnwatchParameters(); }

void LocalizedText::SetLocalizedStringKey(const std::optional<std::string>& key) {
    if (!key) Log::Warning("Setting null reference as a key. Make sure this was intended!");
    localizedEntry.isValueLocalizedStringKey = true;
    localizedEntry.localizedStringKey = key.value_or(std::string());
    MarkDirty();
}

void LocalizedText::SetRawString(const std::optional<std::string>& text) {
    if (!text) Log::Warning("Setting null reference as a text. Make sure this was intended!");
    localizedEntry.isValueLocalizedStringKey = false;
    localizedEntry.rawString = text.value_or(std::string());
    MarkDirty();
}

void LocalizedText::SetParameters(std::vector<Parameter> parameters) {
    // Must come before WatchParameters, since it clears the whole of watched_ and would drop the
    // new subscriptions too.
    UnwatchParameters();
    localizedTextParams = std::move(parameters);
    WatchParameters();
    MarkDirty();
}

std::vector<std::string> LocalizedText::Parameters() const {
    std::vector<std::string> values;
    values.reserve(localizedTextParams.size());
    for (const Parameter& parameter : localizedTextParams) {
        if (const auto* text = std::get_if<std::string>(&parameter)) {
            values.push_back(*text);
        } else if (const auto& nested = std::get<std::shared_ptr<LocalizedText>>(parameter)) {
            values.push_back(nested->Value());
        } else {
            // A null nested text keeps its place so that later indexes hold: "a", null, "b" gives
            // "a", "", "b", and {2} is still "b".
            values.emplace_back();
        }
    }
    return values;
}

const std::string& LocalizedText::Value() {
    if (isDirty) UpdateValue();
    return value;
}

void LocalizedText::MarkDirty() {
    // Set before the event: an outer text may read Value() from its handler, and without the flag
    // it would get the old text.
    isDirty = true;
    BecameDirty.Invoke();
    if (batchEditingSemaphore.IsUnlocked()) UpdateValue();
}

void LocalizedText::EndBatchEdit() {
    batchEditingSemaphore.Release();
    // A read during the batch has already updated the value and cleared isDirty, which leaves
    // nothing to do here.
    if (batchEditingSemaphore.IsUnlocked() && isDirty) UpdateValue();
}

void LocalizedText::UpdateValue() {
    std::string text = localizedEntry.Value();
    if (!localizedTextParams.empty()) {
        const std::vector<std::string> parameters = Parameters();
        std::vector<engine::FormatArg> args;
        args.reserve(parameters.size());
        for (const std::string& parameter : parameters) args.push_back(engine::FormatArg::From(parameter));
        std::string formatted;
        try {
            engine::AppendFormat(formatted, engine::Culture::Current(), text, std::span<const engine::FormatArg>(args));
            // Replaced only after formatting succeeds, so a throw leaves the text whole: "{0} of
            // {1}" with one parameter stays as written.
            text = std::move(formatted);
        } catch (const std::invalid_argument& error) {
            Log::ErrorFormat(
                "Incorrect parameters count ({0}) in LocalizedText using localized string key \"{1}\". "
                "FormatException message: {2}",
                parameters.size(), localizedEntry.localizedStringKey, std::string(error.what()));
        }
    }
    value = std::move(text);
    // Cleared before the event, so a handler that calls Value() gets the new text without another
    // update.
    isDirty = false;
    ValueUpdated.Invoke(value);
}

void LocalizedText::WatchParameters() {
    for (const Parameter& parameter : localizedTextParams) {
        const auto* nested = std::get_if<std::shared_ptr<LocalizedText>>(&parameter);
        if (!nested || !*nested) continue;
        // A nested text that changes makes this one change with it.
        watched_.emplace_back(*nested, (*nested)->BecameDirty.Add([this] { MarkDirty(); }));
    }
}

// The handlers capture this, and a shared nested text may outlive it, so the destructor must
// unsubscribe too.
void LocalizedText::UnwatchParameters() {
    for (auto& [weak, subscription] : watched_) {
        if (auto nested = weak.lock()) nested->BecameDirty.Remove(subscription);
    }
    watched_.clear();
}

}  // namespace Mirelo::Localization
