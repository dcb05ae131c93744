// ConsentService.
//
// Sections:
//   1. Start and stop (the view list, the automatic request)
//   2. Requests (AskForConsentAsync, OpenConsentManagementAsync, the wait, applying answers)
//   3. Reading (GetConsents, GetConsentStatus, DidAskForConsent, DidAnswerConsent)

#include "publisher/core/consent/ConsentService.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "publisher/core/advertising/IAdvertisingIdService.h"
#include "publisher/core/config/ConfigTools.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/services/Core.h"
#include "publisher/core/services/ServiceDeclarations.h"
#include "publisher/core/utilities/ReflectionUtility.h"

ENGINE_REGISTER(Mirelo::IConsentService, Mirelo::ICoreService);
ENGINE_REGISTER(Mirelo::ConsentService, Mirelo::CoreService, Mirelo::IConsentService);

MIRELO_DECLARE_SERVICE(Mirelo::IConsentService, Mirelo::ServiceDeclaration().IdentifyingType());
// No service is listed as required: GetConsents looks up IAdvertisingIdService at the moment of
// the call and answers Unknown when there is none.
MIRELO_DECLARE_SERVICE(Mirelo::ConsentService, Mirelo::ServiceDeclaration().RequiredServices({}));

namespace Mirelo {

namespace {

constexpr const char* ServiceName = "ConsentService";
constexpr const char* NodeName = "ConsentConfigNode";

// The configuration the service reads: the core's while it runs, else the loaded one.
std::shared_ptr<Config> CurrentConfiguration() {
    if (auto config = Core::Initializer().GetConfig()) return config;
    return ConfigTools::LoadConfig();
}

// A view counted as waiting for its answer from its start to End (or the end of the request).
// One that outlives its service (a request still waiting when the service went) touches nothing.
class WaitingView {
public:
    WaitingView(std::shared_ptr<bool> alive, std::atomic<int>& waiting, std::atomic<bool>& logged)
        : alive_(std::move(alive)), waiting_(waiting) {
        // fetch_add returns the count before this view, so only a view that opens while no other
        // is waiting starts a new wait and clears the flag. A second view joining that wait leaves
        // the flag alone, and the warning is not repeated.
        if (waiting_.fetch_add(1) == 0) logged.store(false);
    }
    ~WaitingView() { End(); }
    WaitingView(const WaitingView&) = delete;
    WaitingView& operator=(const WaitingView&) = delete;

    void End() {
        // The counter is a member of the service, so it may be touched only while the service
        // lives. Once counted_ is false a further call does nothing, so an explicit End followed
        // by the destructor subtracts once.
        if (counted_ && *alive_) waiting_.fetch_sub(1);
        counted_ = false;
    }

private:
    std::shared_ptr<bool> alive_;
    std::atomic<int>& waiting_;
    bool counted_ = true;
};

}  // namespace

ConsentService::ConsentService() {
    consentTypeValues_ = {ConsentType::Legal, ConsentType::AdvertisingIdentifier};
}

ConsentService::~ConsentService() { *alive_ = false; }

// Gives the sort key of the view list. A combination takes its earliest match: Legal and All give
// 0, AdvertisingIdentifier gives 1, and None overlaps nothing and so sorts last.
int ConsentService::PriorityIndex(ConsentType type) {
    for (int i = 0; i < static_cast<int>(std::size(ConsentPriority)); ++i) {
        if (Overlaps(ConsentPriority[i], type)) return i;
    }
    return std::numeric_limits<std::int32_t>::max();
}

// ---- Start and stop ----------------------------------------------------------------------------

void ConsentService::OnInitialize() {
    auto config = CurrentConfiguration();
    // Without this section no view list is built and supportedConsentTypes_ stays None, so a later
    // request for a type ends with the unsupported-type error.
    if (!config->GetPropertyTree(ConsentConfigNode::ConfigKey)) {
        Log::ErrorFormat("'{0}' is not set up. This is required for {1} to work.", NodeName, ServiceName);
        return;
    }
    configNode_ = config->GetConfigNode<ConsentConfigNode>(ConsentConfigNode::ConfigKey);
    BuildViewList();
    engine::Forget(AskForConsentAutomatically(), "ConsentService.AskForConsentAutomatically");
}

// Forgets the views and the asked and answered marks. The stored consents stay, so
// GetConsentStatus still gives the last known answers after a stop.
void ConsentService::OnDeinitialize() {
    consentViewInfos_.clear();
    supportedConsentTypes_ = ConsentType::None;
    didAskForConsent_.clear();
    didAnswerConsent_.clear();
}

void ConsentService::BuildViewList() {
    std::map<std::string, std::size_t> byName;
    std::vector<ConsentViewInfo> infos;
    for (const ConsentTypeViewConfiguration& entry : configNode_->consentTypeViewConfigurations) {
        const std::string& name = entry.consentViewTypeName;
        if (name.empty()) continue;
        auto found = byName.find(name);
        if (found == byName.end()) {
            // Only registered view classes can be named: the configuration (and a remote patch
            // of it) can never have anything else made.
            const engine::TypeInfo* type = ReflectionUtility::GetTypeIncludingFormerNames(name);
            if (!type || !type->IsA(std::type_index(typeid(IConsentView))) || !type->create) {
                Log::ErrorFormat("{0} consent view type '{1}' not found. Check '{2}'.", ServiceName, name, NodeName);
                continue;
            }
            found = byName.emplace(name, infos.size()).first;
            infos.push_back(ConsentViewInfo{type, ConsentType::None});
        }
        // Entries with the same view name merge into one, so the view is shown once per request:
        // entries for Legal (1) and AdvertisingIdentifier (2) give one view with All (3). Entries
        // skipped above add nothing to the supported types.
        infos[found->second].consentType |= entry.consentType;
        supportedConsentTypes_ |= entry.consentType;
    }
    // Sorting has to follow the merge: a later entry can add Legal to a view and so move it
    // forward, and the indexes in byName are stale afterwards. The stable sort keeps the
    // configured order between views of equal priority; a view for All ranks with the Legal ones
    // at 0.
    std::stable_sort(infos.begin(), infos.end(), [](const ConsentViewInfo& a, const ConsentViewInfo& b) {
        return PriorityIndex(a.consentType) < PriorityIndex(b.consentType);
    });
    consentViewInfos_ = std::move(infos);
}

std::unique_ptr<IConsentView> ConsentService::ConsentViewInfo::CreateInstance() const {
    return engine::Types::Create<IConsentView>(consentViewType->fullName);
}

std::string ConsentService::ConsentViewInfo::ShortName() const { return consentViewType->shortName; }

engine::Task<void> ConsentService::AskForConsentAutomatically() {
    // Runs inside the start up to the first view that has to wait for its answer; the start
    // then goes on without waiting for the rest.
    Log::InfoFormat("{0} {1}", ServiceName, "AskForConsentAutomatically");
    ConsentType types = ConsentType::None;
    if (configNode_) {
        for (const ConsentTypeViewConfiguration& entry : configNode_->consentTypeViewConfigurations) {
            // The automatic entries become a single request, so their views are shown one after
            // another in priority order, not side by side.
            if (entry.askForConsentAutomatically && !entry.consentViewTypeName.empty()) types |= entry.consentType;
        }
    }
    if (types != ConsentType::None) co_await AskForConsentAsync(types);
}

// ---- Requests ----------------------------------------------------------------------------------

engine::Task<ConsentViewResult> ConsentService::AskForConsentAsync(ConsentType consentType) {
    auto alive = alive_;
    std::vector<Consent> collected;
    std::map<ConsentType, std::string> errors;

    // The whole request is refused when a requested type has no view: asking for All (3) with only
    // Legal (1) supported leaves 3 & ~1 = 2, and no view is shown. None passes this test, matches
    // no view and ends as a success without consents.
    const ConsentType unsupported = consentType & ~supportedConsentTypes_;
    if (unsupported != ConsentType::None) {
        Log::ErrorFormat(
            "{0} {1} unable to ask for consent of type '{2}'. Supported consent types are '{3}'. Configure consent "
            "views for missing types in '{4}'.",
            ServiceName, "AskForConsentAsync", ToString(unsupported), ToString(supportedConsentTypes_), NodeName);
        const std::string error = "Unable to ask for consent. Unsupported consent type.";
        askForConsentFailed_.Invoke(error);
        co_return ConsentViewResult(error);
    }

    // The list is copied: a stop during a wait clears the service's own list.
    const std::vector<ConsentViewInfo> infos = consentViewInfos_;
    for (const ConsentViewInfo& info : infos) {
        // One shared bit is enough, so a request for Legal also shows a view configured for All,
        // and that view's other answers are applied as well.
        if (!Overlaps(info.consentType, consentType)) continue;
        const std::string viewName = info.ShortName();
        Log::InfoFormat("{0} {1} for type {2} using view {3}.", ServiceName, "AskForConsentAsync",
                        ToString(info.consentType), viewName);

        std::unique_ptr<IConsentView> view = info.CreateInstance();
        const ConsentType viewTypes = view ? view->SupportedConsentTypes() : ConsentType::None;
        // The overlap test above guarantees that info.consentType has at least one bit, so a view
        // that could not be created, counted as supporting None, fails here and is never
        // dereferenced below.
        if (!Covers(viewTypes, info.consentType)) {
            Log::ErrorFormat(
                "{0} {1} '{2}' does not support consent types '{3}'. Asking for consent type '{4}' failed. Fix "
                "configuration in '{5}'.",
                ServiceName, "AskForConsentAsync", viewName, ToString(info.consentType & ~viewTypes), ToString(consentType),
                NodeName);
            const std::string error = "Configuration error. Invalid consent type for view.";
            askForConsentFailed_.Invoke(error);
            co_return ConsentViewResult(error);
        }

        // Marked before the dialog opens, so DidAskForConsent is already true during the wait. The
        // marks follow what the view supports, which can be more than it is configured for.
        for (ConsentType type : ConsentPriority) {
            if (Overlaps(viewTypes, type)) didAskForConsent_[type] = true;
        }
        WaitingView waiting(alive, viewsWaiting_, waitLogged_);
        ConsentViewResult result = co_await view->Show();
        waiting.End();
        // Past a wait the members may be gone. In that case no answer is stored, no event is
        // raised, and the caller gets this view's answer alone.
        if (!*alive) co_return result;

        Log::Info([&] {
            std::string text = std::string(ServiceName) + " AskForConsentAsync for type " + ToString(info.consentType) +
                               " using view " + viewName + ". Result is ";
            if (!result.HasError()) {
                for (const Consent& consent : result.Consents()) {
                    text += "\n" + ToString(consent.Type()) + " : " + consent.ServiceIdentifier() + " : " +
                            ToString(consent.Status());
                }
            } else {
                text += "an error: '" + result.Error() + "'.";
            }
            return text;
        });

        if (!result.HasError()) {
            collected.insert(collected.end(), result.Consents().begin(), result.Consents().end());
        } else {
            askForConsentFailed_.Invoke(result.Error());
            // With two failing views for one type, the later error is kept.
            errors[info.consentType] = result.Error();
        }
    }

    // Applied once, after the last view has answered, so the first view's answers are not yet
    // readable while a later dialog of the same request is open.
    ApplyConsentChange(collected);
    if (errors.empty()) co_return ConsentViewResult(std::move(collected));
    // The consents of the views that worked are applied and returned together with the error, so
    // HasError does not mean that the list is empty.
    co_return ConsentViewResult(std::move(collected), "Error while showing consents in at least one consent view.",
                                std::move(errors));
}

engine::Task<ConsentViewResult> ConsentService::OpenConsentManagementAsync() {
    auto alive = alive_;
    // The match is exact: a view whose merged types are All is not taken for the settings page.
    // The iterator is used only before the wait, because a stop during it clears the list.
    auto legal = std::find_if(consentViewInfos_.begin(), consentViewInfos_.end(),
                              [](const ConsentViewInfo& info) { return info.consentType == ConsentType::Legal; });
    if (legal == consentViewInfos_.end()) {
        co_return ConsentViewResult(std::string("Unable to open consent management: legal consent view is not configured."));
    }
    std::unique_ptr<IConsentView> view = legal->CreateInstance();
    if (!view) co_return ConsentViewResult(std::string("Unable to open consent management: legal consent view is not configured."));
    WaitingView waiting(alive, viewsWaiting_, waitLogged_);
    ConsentViewResult result = co_await view->ShowLegalConsentManagement();
    waiting.End();
    // A failure reaches the caller through the result alone: AskForConsentFailed is not raised on
    // this path, and the asked marks do not change.
    if (*alive && !result.HasError()) ApplyConsentChange(result.Consents());
    co_return result;
}

bool ConsentService::NoteWaitingForAnswer() {
    if (viewsWaiting_.load() == 0) return false;
    if (!waitLogged_.exchange(true)) Log::Warning("waiting for the consent answer");
    return true;
}

// Raises one status event per consent in list order, then one ConsentChanged per distinct type.
// Three Legal consents give three status events and one change, and by then all three are stored.
// An empty list marks nothing as answered and raises nothing.
void ConsentService::ApplyConsentChange(const std::vector<Consent>& consents) {
    std::vector<ConsentType> types;
    for (const Consent& consent : consents) {
        if (std::find(types.begin(), types.end(), consent.Type()) == types.end()) types.push_back(consent.Type());
        // Marked before any event, so that a listener of either event already reads it.
        didAnswerConsent_[consent.Type()] = true;
        // A consent without an identifier has no key to be stored under. It is still marked and
        // announced, while GetConsents reads the advertising status from its own service.
        if (!consent.ServiceIdentifier().empty()) {
            auto [it, inserted] = consents_.insert_or_assign(consent.ServiceIdentifier(), consent);
            if (inserted) consentOrder_.push_back(consent.ServiceIdentifier());
        }
        consentStatusChanged_.Invoke(consent.Type(), consent.ServiceIdentifier(), consent.Status());
    }
    for (ConsentType type : types) consentChanged_.Invoke(type);
}

// ---- Reading -----------------------------------------------------------------------------------

std::vector<Consent> ConsentService::GetConsents(ConsentType consentType) const {
    if (consentType == ConsentType::AdvertisingIdentifier) {
        const IAdvertisingIdService* advertisingId = Core::GetService<IAdvertisingIdService>();
        return {Consent(ConsentType::AdvertisingIdentifier,
                        advertisingId ? advertisingId->GetCachedConsentStatus() : ConsentStatus::Unknown)};
    }
    if (consentType == ConsentType::Legal) {
        std::vector<Consent> result;
        for (const std::string& id : consentOrder_) {
            // The lookup cannot fail: an identifier enters consentOrder_ only after its consent
            // was inserted into consents_, and neither container has entries removed.
            const Consent& consent = consents_.at(id);
            if (consent.Type() == ConsentType::Legal) result.push_back(consent);
        }
        return result;
    }
    Log::WarningFormat("{0} {1} invalid '{2}'. {1} method does not support '{2}' parameter in form of bitmask.",
                       ServiceName, "GetConsents", "consentType");
    return {};
}

ConsentStatus ConsentService::GetConsentStatus(const std::string& serviceId) const {
    auto it = consents_.find(serviceId);
    return it == consents_.end() ? ConsentStatus::Unknown : it->second.Status();
}

namespace {

// True when every single type in `consentType` is marked in `marks` (None: false).
bool AllMarked(const std::map<ConsentType, bool>& marks, ConsentType consentType) {
    // None covers no priority entry, so without this line the loop would skip them all and the
    // answer would be true.
    if (consentType == ConsentType::None) return false;
    for (ConsentType type : ConsentService::ConsentPriority) {
        if (!Covers(consentType, type)) continue;
        auto it = marks.find(type);
        if (it == marks.end() || !it->second) return false;
    }
    return true;
}

}  // namespace

bool ConsentService::DidAskForConsent(ConsentType consentType) const { return AllMarked(didAskForConsent_, consentType); }

bool ConsentService::DidAnswerConsent(ConsentType consentType) const { return AllMarked(didAnswerConsent_, consentType); }

}  // namespace Mirelo
