#pragma once
// BaseFXManager: the one place where short visual effects are made: particle bursts for hits
// and collecting, floating texts above the world, a weapon tracer line, and the flying-item
// transfers of currencies and resources. Callers name a static operation and a position; each
// effect's record decides, per effect in the scene, how copies are made.
//
// Sections:
//   1. CreationMode and BaseFX (one configured effect)
//   2. The manager: its effects and the static operations
//
// The manager is a scene singleton; at its creation it prepares its seven effects and
// registers itself with the framework (FrameworkEffects), which reaches it for the collect
// effect of landing items and for the floating amounts of currencies. A game's manager derives
// from it, calls OnCreate first and then prepares its own effects.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/SceneObject.h"
#include "framework/animation/FrameworkEffects.h"
#include "framework/data/Currency.h"
#include "framework/data/Resource.h"
#include "framework/runtime/SafeInstancedComponent.h"

namespace Tavik::Core {

class BaseFXManager : public SafeInstancedComponent<BaseFXManager>, public IFrameworkEffects {
public:
    // ---- 1. CreationMode and BaseFX -----------------------------------------------------

    enum class CreationMode : std::int32_t { INSTANTIATE = 0, INSTANTIATE_POOLED = 1, CACHE_AND_PLAY = 2, CACHE_AND_EMIT = 3 };

    class BaseFX {
    public:
        // The effect template; after preparation, the prepared copy under the manager.
        engine::Ref<engine::SceneObject> template_;
        CreationMode creationMode = CreationMode::INSTANTIATE;
        std::int32_t poolSize = 32;

        virtual ~BaseFX() = default;
        void Fields(engine::FieldVisitor& v);

        // Prepares the effect once, under the manager's object; must run before the first Play.
        virtual void Initialize();
        // Plays once at a world position; the played copy in the two copy-making modes.
        virtual engine::SceneObject* Play(engine::Vector3 position);

        bool initialized() const { return isInitialized; }
        std::span<const engine::Ref<engine::ParticleSystem>> particles() const { return cachedParticles; }
        std::span<const std::int32_t> emissionAmounts() const { return cachedParticleEmissionAmounts; }
        std::span<const engine::Ref<engine::SceneObject>> pool() const { return pool_; }

    protected:
        bool isInitialized = false;
        engine::Ref<engine::ParticleSystem> rootParticles;
        std::vector<engine::Ref<engine::ParticleSystem>> cachedParticles;
        std::vector<std::int32_t> cachedParticleEmissionAmounts;

    private:
        engine::SceneObject* SpawnPooled(engine::Vector3 position);
        // The pool's copies, made up front under the manager.
        std::vector<engine::Ref<engine::SceneObject>> pool_;
    };

    class PositionEffect : public BaseFX {};

    // ---- 2. The manager -----------------------------------------------------------------

    PositionEffect hitParticle;
    PositionEffect collectStartEffect;
    PositionEffect collectEndEffect;
    PositionEffect floatingText;
    PositionEffect weaponTracer;
    PositionEffect meleeHitParticle;
    PositionEffect bloodHitParticle;

    void Fields(engine::FieldVisitor& v) override;
    void OnCreate() override;
    void OnDestroyed() override;

    using Callback = std::function<void()>;
    using Timing = TransferAnimation::PerItemCallbackTiming;

    static void MakeHitParticle(engine::Vector3 position);
    static void MakeCollectStartEffect(engine::Vector3 position);
    static void MakeCollectEndEffect(engine::Vector3 position);
    static void MakeMeleeHitParticle(engine::Vector3 position);
    static void MakeBloodHitParticle(engine::Vector3 position);
    static void MakeFloatingText(engine::Vector3 position, const std::string& text, engine::Color color);
    static void MakeFloatingText(engine::Vector3 position, CurrencyReference currency, double amount);
    // A line from `position`, exactly 100 units along the direction (none for a zero one).
    static void MakeWeaponTracer(engine::Vector3 position, engine::Vector3 direction, engine::Color color);
    static void MakeCurrencyTransfer(CurrencyReference currency, double amount, engine::Transform* fromPos,
                                     engine::Transform* toPos, bool playHaptics, Callback callback = nullptr,
                                     Callback perItemCallback = nullptr, Timing perItemCallbackTiming = Timing::ON_FINISH,
                                     bool render = true);
    static void MakeResourceTransfer(ResourceReference resource, double amount, engine::Transform* fromPos,
                                     engine::Transform* toPos, bool playHaptics, Callback callback = nullptr,
                                     Callback perItemCallback = nullptr, Timing perItemCallbackTiming = Timing::ON_FINISH,
                                     bool render = true);

    // What the framework asks of the manager.
    void PlayCollectEndEffect(engine::Vector3 position) override { collectEndEffect.Play(position); }
    void PlayFloatingText(engine::Vector3 position, const std::string& text, engine::Color color) override;
};

std::span<const engine::EnumEntry> EnumNamesOf(BaseFXManager::CreationMode);

}  // namespace Tavik::Core
