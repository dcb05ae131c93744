/*
 * Prepares scene effects once and plays them at a position on request. On creation the manager
 * initializes its effects: each template is replaced by a configured copy, and the creation mode
 * decides whether a play makes a new copy, reuses one from a pool, or moves the single prepared
 * object and plays or emits from it. The static operations find the manager through instance() and
 * do nothing without one. Play returns an object only in the two instantiating modes, and the
 * floating text and the tracer need that object to set their text, colour and line. Initialize
 * must come before Play.
 */
#include "world/progression/BaseFXManager.h"

// Sections:
//   1. Preparing an effect
//   2. Playing an effect (and the pool of the pooled mode)
//   3. The manager and its static operations

#include <array>
#include <cmath>
#include <utility>

#include "engine/log/Debug.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/scene/Objects.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "engine/ui/UIText.h"

ENGINE_REGISTER(Tavik::Core::BaseFXManager, engine::Component);

namespace Tavik::Core {

std::span<const engine::EnumEntry> EnumNamesOf(BaseFXManager::CreationMode) {
    // Static, so the returned span stays valid after the call.
    static constexpr std::array<engine::EnumEntry, 4> names{{{"INSTANTIATE", 0},
                                                             {"INSTANTIATE_POOLED", 1},
                                                             {"CACHE_AND_PLAY", 2},
                                                             {"CACHE_AND_EMIT", 3}}};
    return names;
}

void BaseFXManager::BaseFX::Fields(engine::FieldVisitor& v) {
    // The field is stored as "template"; the member has an underscore because the plain word is a
    // C++ keyword.
    v("template", template_);
    v("creationMode", creationMode);
    v("poolSize", poolSize);
}

// ---- 1. Preparing an effect -------------------------------------------------------------

void BaseFXManager::BaseFX::Initialize() {
    engine::SceneObject* source = template_.Get();
    if (!source) {
        engine::Debug::LogError("WARNING: An FXManager effect was not initialized due to having no prefab set");
        return;
    }
    BaseFXManager* manager = BaseFXManager::instance();
    engine::Transform* parent = manager ? manager->transform() : nullptr;
    engine::SceneObject* prepared = engine::Instantiate(source, parent);
    // From here on the field refers to the prepared copy and no longer to the source, so the
    // settings below leave the source untouched, and Play works from the prepared object.
    template_ = prepared;

    rootParticles = prepared->GetComponent<engine::ParticleSystem>();
    cachedParticles.clear();
    for (engine::ParticleSystem* system : prepared->GetComponentsInChildren<engine::ParticleSystem>(true))
        cachedParticles.emplace_back(system);
    // Switched off while it is being configured. In the instantiating modes it stays off, so
    // copies made from it start inactive and can be placed before they are switched on.
    prepared->SetActive(false);

    if (creationMode == CreationMode::CACHE_AND_PLAY || creationMode == CreationMode::CACHE_AND_EMIT) {
        for (const auto& ref : cachedParticles) {
            engine::ParticleSystem* system = ref.Get();
            // One object serves every play in these modes. It must not start by itself, must come
            // to an end, and must survive its own stop, hence no play on awake, no loop and no
            // stop action.
            system->playOnAwake = false;
            system->loop = false;
            system->stopAction = engine::ParticleSystemStopAction::None;
            // The object is moved for each play. In world space the particles of an earlier play
            // stay where they were emitted instead of jumping along with it.
            system->simulationSpace = engine::ParticleSystemSimulationSpace::World;
        }
        cachedParticleEmissionAmounts.clear();
        // Kept in the same order as cachedParticles, because the emitting mode pairs the two lists
        // by index.
        for (const auto& ref : cachedParticles) cachedParticleEmissionAmounts.push_back(ref->FirstBurstMaxCount());
        // Play on awake is off by now, so switching the object on starts nothing.
        prepared->SetActive(true);
    } else {
        rootParticles = prepared->GetComponent<engine::ParticleSystem>();
        if (engine::ParticleSystem* root = rootParticles.Get()) {
            for (const auto& ref : cachedParticles) {
                // Only the root may start by itself and act on its stop; the flags are cleared on
                // all the systems first and then set again on the root, which is usually in this
                // list too.
                ref->playOnAwake = false;
                ref->stopAction = engine::ParticleSystemStopAction::None;
            }
            root->playOnAwake = true;
            // A single-use copy should remove itself when it ends, so None and Disable become
            // Destroy. Other stop actions are kept.
            if (root->stopAction == engine::ParticleSystemStopAction::None ||
                root->stopAction == engine::ParticleSystemStopAction::Disable)
                root->stopAction = engine::ParticleSystemStopAction::Destroy;
        }
        if (creationMode == CreationMode::INSTANTIATE_POOLED) {
            engine::ParticleSystem* root = rootParticles.Get();
            if (root && root->stopAction != engine::ParticleSystemStopAction::Callback) {
                engine::Debug::LogWarning("WARNING: The effect " + prepared->name +
                                          "'s particles did not have a stop callback and would not have worked with "
                                          "ObjectPool - fixed at runtime");
                // A pooled copy has to outlive its play, so the Destroy that may have been set
                // just above is replaced here. The warning appears for any root whose action was
                // not already Callback.
                root->stopAction = engine::ParticleSystemStopAction::Callback;
            }
            pool_.clear();
            // The copies are made after the settings are final, so they inherit them, and they
            // start inactive and therefore free. With a pool size of 0 the list starts empty and
            // the first play adds a copy.
            for (std::int32_t i = 0; i < poolSize; ++i) pool_.emplace_back(engine::Instantiate(prepared, parent));
        }
    }
    isInitialized = true;
}

// ---- 2. Playing an effect ---------------------------------------------------------------

// A copy is free while it is inactive, or once its particles have stopped (a copy whose
// system called back is done with, whether or not something deactivated it).
engine::SceneObject* BaseFXManager::BaseFX::SpawnPooled(engine::Vector3 position) {
    engine::SceneObject* chosen = nullptr;
    for (const auto& ref : pool_) {
        engine::SceneObject* copy = ref.Get();
        if (!copy) continue;
        auto* system = copy->GetComponent<engine::ParticleSystem>();
        // A copy without a particle system on its root can only become free by being deactivated.
        if (!copy->activeSelf() || (system && system->isStopped())) {
            chosen = copy;
            break;
        }
    }
    if (!chosen) {
        // Every copy is busy: the pool grows by one rather than dropping the play.
        BaseFXManager* manager = BaseFXManager::instance();
        chosen = engine::Instantiate(template_.Get(), manager ? manager->transform() : nullptr);
        pool_.emplace_back(chosen);
    }
    // A stopped copy may still be active. Switching it off, moving it and switching it on makes it
    // activate afresh at the new place, which is what starts a root that plays on awake.
    chosen->SetActive(false);
    chosen->transform()->SetPositionAndRotation(position, engine::Quaternion::identity());
    chosen->SetActive(true);
    return chosen;
}

engine::SceneObject* BaseFXManager::BaseFX::Play(engine::Vector3 position) {
    engine::SceneObject* prepared = template_.Get();
    if (!isInitialized || !prepared) {
        engine::Debug::LogError("The effect " + (prepared ? prepared->name : std::string("(NULL)")) +
                                " was not initialized! Remember to call Initialize() on your custom FX");
        return nullptr;
    }
    switch (creationMode) {
        case CreationMode::INSTANTIATE: {
            // The copy is inactive like the prepared object, so it is placed first and only then
            // starts to play.
            engine::SceneObject* copy = engine::Instantiate(prepared, nullptr);
            copy->transform()->SetPosition(position);
            copy->SetActive(true);
            return copy;
        }
        case CreationMode::INSTANTIATE_POOLED:
            return SpawnPooled(position);
        // The cached modes return null even when the effect plays, since the caller gets no copy
        // of its own to change.
        case CreationMode::CACHE_AND_PLAY:
            prepared->transform()->SetPosition(position);
            if (engine::ParticleSystem* root = rootParticles.Get()) root->Play(true);
            return nullptr;
        case CreationMode::CACHE_AND_EMIT:
            prepared->transform()->SetPosition(position);
            for (std::size_t i = 0; i < cachedParticles.size(); ++i)
                if (engine::ParticleSystem* system = cachedParticles[i].Get())
                    system->Emit(cachedParticleEmissionAmounts[i]);
            return nullptr;
    }
    return nullptr;
}

// ---- 3. The manager ---------------------------------------------------------------------

void BaseFXManager::Fields(engine::FieldVisitor& v) {
    v("hitParticle", hitParticle);
    v("collectStartEffect", collectStartEffect);
    v("collectEndEffect", collectEndEffect);
    v("floatingText", floatingText);
    v("weaponTracer", weaponTracer);
    v("meleeHitParticle", meleeHitParticle);
    v("bloodHitParticle", bloodHitParticle);
}

void BaseFXManager::OnCreate() {
    // Runs first because Initialize below asks instance() for the parent of the prepared copies.
    SafeInstancedComponent::OnCreate();
    FrameworkEffects::Register(this, this);
    for (PositionEffect* effect : {&hitParticle, &collectStartEffect, &collectEndEffect, &floatingText, &weaponTracer,
                                   &meleeHitParticle, &bloodHitParticle})
        effect->Initialize();
}

// Pairs with the registration in OnCreate.
void BaseFXManager::OnDestroyed() { FrameworkEffects::Unregister(this); }

namespace {

// Plays one of the manager's effects, when there is a manager.
template <class Pick>
engine::SceneObject* PlayOn(Pick pick, engine::Vector3 position) {
    // The pick is called only once a manager is known to exist. Its lambdas must state a reference
    // as their return type: returned by value, the effect would be a copy, and a pool that grew
    // during the play would be lost with it.
    BaseFXManager* manager = BaseFXManager::instance();
    return manager ? pick(*manager).Play(position) : nullptr;
}

}  // namespace

void BaseFXManager::MakeHitParticle(engine::Vector3 position) {
    PlayOn([](BaseFXManager& m) -> BaseFX& { return m.hitParticle; }, position);
}
void BaseFXManager::MakeCollectStartEffect(engine::Vector3 position) {
    PlayOn([](BaseFXManager& m) -> BaseFX& { return m.collectStartEffect; }, position);
}
void BaseFXManager::MakeCollectEndEffect(engine::Vector3 position) {
    PlayOn([](BaseFXManager& m) -> BaseFX& { return m.collectEndEffect; }, position);
}
void BaseFXManager::MakeMeleeHitParticle(engine::Vector3 position) {
    PlayOn([](BaseFXManager& m) -> BaseFX& { return m.meleeHitParticle; }, position);
}
void BaseFXManager::MakeBloodHitParticle(engine::Vector3 position) {
    PlayOn([](BaseFXManager& m) -> BaseFX& { return m.bloodHitParticle; }, position);
}

void BaseFXManager::PlayFloatingText(engine::Vector3 position, const std::string& text, engine::Color color) {
    engine::SceneObject* copy = floatingText.Play(position);
    // Null when the effect is not initialized or uses a cached mode; the text is then not set.
    if (!copy) return;
    if (auto* label = copy->GetComponentInChildren<engine::UIText>(true)) {
        label->text = text;
        label->color = color;
    }
}

void BaseFXManager::MakeFloatingText(engine::Vector3 position, const std::string& text, engine::Color color) {
    if (BaseFXManager* manager = instance()) manager->PlayFloatingText(position, text, color);
}

void BaseFXManager::MakeFloatingText(engine::Vector3 position, CurrencyReference currency, double amount) {
    Currency* data = currency.data();
    // A currency that finds no data still shows its amount, in white.
    MakeFloatingText(position, currency.Format(amount), data ? data->textColor : engine::Color::white());
}

void BaseFXManager::MakeWeaponTracer(engine::Vector3 position, engine::Vector3 direction, engine::Color color) {
    engine::SceneObject* copy = PlayOn([](BaseFXManager& m) -> BaseFX& { return m.weaponTracer; }, position);
    if (!copy) return;
    auto* line = copy->GetComponent<engine::LineRenderer>();
    if (!line) return;
    line->material()->SetColor(color);
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // Scales the direction to length 1, so its size does not matter: (0, 0, 5) becomes (0, 0, 1)
    // and the line ends 100 units along z. A direction close to zero gives a zero vector instead
    // of a division by almost nothing, and both ends then meet at the position.
    const engine::Vector3 unit = length > 1e-5f ? direction / length : engine::Vector3();
    // Both points must exist before they are set; a line with more points keeps the rest.
    if (line->positionCount() < 2) line->SetPositionCount(2);
    line->SetPosition(0, position);
    line->SetPosition(1, position + unit * 100.0f);
}

void BaseFXManager::MakeCurrencyTransfer(CurrencyReference currency, double amount, engine::Transform* fromPos,
                                         engine::Transform* toPos, bool playHaptics, Callback callback,
                                         Callback perItemCallback, Timing perItemCallbackTiming, bool render) {
    // Passed on unchanged. The reference and the callbacks are this function's own copies and are
    // not used again, so they are moved.
    FrameworkEffects::MakeCurrencyTransfer(std::move(currency), amount, fromPos, toPos, playHaptics, std::move(callback),
                                           std::move(perItemCallback), perItemCallbackTiming, render);
}

void BaseFXManager::MakeResourceTransfer(ResourceReference resource, double amount, engine::Transform* fromPos,
                                         engine::Transform* toPos, bool playHaptics, Callback callback,
                                         Callback perItemCallback, Timing perItemCallbackTiming, bool render) {
    FrameworkEffects::MakeResourceTransfer(std::move(resource), amount, fromPos, toPos, playHaptics, std::move(callback),
                                           std::move(perItemCallback), perItemCallbackTiming, render);
}

}  // namespace Tavik::Core
