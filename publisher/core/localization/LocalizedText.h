#pragma once
// LocalizedText: a text value that follows a localization key or a raw string, formatted with
// parameters (texts, or nested localized texts that give their own values). The value is
// worked out again when it is read after a change, or at once on a change unless a batch edit
// is under way; a batch edit updates once, when it ends. A format that asks for more
// parameters than there are logs the error and keeps the unformatted text. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Event.h"
#include "publisher/core/threading/Semaphore.h"

namespace Mirelo::Localization {

class ILocalizationService;

struct LocalizedEntry {
    bool isValueLocalizedStringKey = false;
    std::string localizedStringKey;
    std::string rawString;

    static LocalizedEntry Key(std::string key) { return {true, std::move(key), {}}; }
    static LocalizedEntry Raw(std::string text) { return {false, {}, std::move(text)}; }

    // The key's translation when the entry is a key and the localization service runs, else
    // the raw string.
    std::string Value() const;

    // Where the localization service comes from: the core's by default; a test may give its
    // own (or none). An empty source restores the default.
    using Source = std::function<ILocalizationService*()>;
    static void SetLocalizationSource(Source source);
};

class LocalizedText {
public:
    using Parameter = std::variant<std::string, std::shared_ptr<LocalizedText>>;

    explicit LocalizedText(LocalizedEntry entry = {}, std::vector<Parameter> parameters = {});
    ~LocalizedText();
    LocalizedText(const LocalizedText&) = delete;
    LocalizedText& operator=(const LocalizedText&) = delete;

    engine::Event<> BecameDirty;
    engine::Event<const std::string&> ValueUpdated;

    // None logs a warning and stores the empty text; each is followed by MarkDirty.
    void SetLocalizedStringKey(const std::optional<std::string>& key);
    void SetLocaleKey(const std::optional<std::string>& key) { SetLocalizedStringKey(key); }
    void SetRawString(const std::optional<std::string>& text);
    void SetParameters(std::vector<Parameter> parameters);

    // The parameters' current values.
    std::vector<std::string> Parameters() const;
    const std::string& Value();
    std::string ToString() { return Value(); }
    bool IsDirty() const { return isDirty; }

    void MarkDirty();
    void BeginBatchEdit() { batchEditingSemaphore.Raise(); }
    // Updates once when the last batch edit ends and something changed.
    void EndBatchEdit();

    LocalizedEntry localizedEntry;
    std::vector<Parameter> localizedTextParams;

private:
    void UpdateValue();
    void WatchParameters();
    void UnwatchParameters();

    bool isDirty = true;
    Semaphore batchEditingSemaphore;
    std::string value;
    std::vector<std::pair<std::weak_ptr<LocalizedText>, engine::Subscription>> watched_;
};

}  // namespace Mirelo::Localization
