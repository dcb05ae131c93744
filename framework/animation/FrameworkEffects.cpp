/*
 * Turns currencies and resources into flying-item animations and forwards effect requests to the
 * registered manager. Both transfers look up their data, pick a model, pose and fitting size from
 * it, and meet in Fly, which finds the mesh, computes the final scale and hands everything to
 * TransferAnimation. The collect effect and the texts instead go through current(), which reads
 * the one static registration shared by the whole program. Callbacks are moved down the chain, so
 * each layer gives up its copy.
 */
#include "framework/animation/FrameworkEffects.h"

#include <utility>

#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "framework/data/Currency.h"
#include "framework/data/Resource.h"

namespace {

// The mesh and materials a model is drawn with: the first mesh filter's shared mesh and the
// first renderer's shared materials on the model or below it (inactive parts included, as
// templates are often kept inactive).
void ModelOf(engine::SceneObject* model, std::shared_ptr<engine::Mesh>& mesh, TransferAnimation::Materials& materials) {
    // Without a model both outputs stay as the caller left them, so Fly goes on with a null mesh
    // and no materials instead of stopping.
    if (!model) return;
    // Mesh and materials are searched for separately, so they may come from different children,
    // and either may be found without the other.
    if (auto* filter = model->GetComponentInChildren<engine::MeshFilter>(true)) mesh = filter->sharedMesh();
    if (auto* renderer = model->GetComponentInChildren<engine::Renderer>(true)) materials = renderer->sharedMaterials();
}

void Fly(engine::SceneObject* model, float fitSize, float modelScale, engine::Vector3 position,
         engine::Vector3 rotation, double amount, engine::Transform* fromPos, engine::Transform* toPos,
         bool playHaptics, FrameworkEffects::Callback callback, FrameworkEffects::Callback perItemCallback,
         FrameworkEffects::Timing timing, bool render) {
    std::shared_ptr<engine::Mesh> mesh;
    TransferAnimation::Materials materials;
    ModelOf(model, mesh, materials);
    // The mesh must be measured here, before it is moved into CreateAnimation below. A fit size of
    // 0.5 with a model scale of 2 gives a dominant side of 1 world unit; with no mesh to measure,
    // the model scale alone is used on each axis.
    const engine::Vector3 size = mesh ? TransferAnimation::FindMeshScale(*mesh, fitSize) * modelScale
                                      : engine::Vector3::one() * modelScale;
    TransferAnimation::PositionRotationScale pose(position, engine::Quaternion::Euler(rotation), size);
    TransferAnimation::CreateAnimation(std::move(mesh), std::move(materials), pose, amount, fromPos, toPos, playHaptics,
                                       std::move(callback), std::move(perItemCallback), timing, render);
}

}  // namespace

void FrameworkEffects::Register(IFrameworkEffects* effects, engine::Object* owner) {
    effects_ = effects;
    owner_ = owner;
}

void FrameworkEffects::Unregister(const IFrameworkEffects* effects) {
    // When a new manager registers before the old one is torn down, the old one's late call does
    // not match and leaves the new registration in place.
    if (effects_ != effects) return;
    effects_ = nullptr;
    owner_ = nullptr;
}

// The raw interface pointer cannot tell that its object is gone, so the tracked owner is tested
// with it.
IFrameworkEffects* FrameworkEffects::current() { return effects_ && owner_ ? effects_ : nullptr; }

void FrameworkEffects::MakeCollectEndEffect(engine::Vector3 position) {
    if (IFrameworkEffects* effects = current()) effects->PlayCollectEndEffect(position);
}

void FrameworkEffects::MakeFloatingText(engine::Vector3 position, const std::string& text, engine::Color color) {
    if (IFrameworkEffects* effects = current()) effects->PlayFloatingText(position, text, color);
}

void FrameworkEffects::MakeFloatingText(engine::Vector3 position, CurrencyReference currency, double amount) {
    IFrameworkEffects* effects = current();
    if (!effects) return;
    // A currency without data still shows its text, in white; only the colour depends on the
    // lookup.
    Currency* data = currency.data();
    const engine::Color color = data ? data->textColor : engine::Color(1, 1, 1, 1);
    effects->PlayFloatingText(position, currency.Format(amount), color);
}

void FrameworkEffects::MakeCurrencyTransfer(CurrencyReference currency, double amount, engine::Transform* fromPos,
                                            engine::Transform* toPos, bool playHaptics, Callback callback,
                                            Callback perItemCallback, Timing perItemCallbackTiming, bool render) {
    Currency* data = currency.data();
    if (!data) {
        Fly(nullptr, 0.5f, 1.0f, {}, {}, amount, fromPos, toPos, playHaptics, std::move(callback),
            std::move(perItemCallback), perItemCallbackTiming, render);
        return;
    }
    // Data whose model reference is empty also comes this way: the null model draws nothing, while
    // the amount, end points and callbacks travel on unchanged.
    Fly(data->worldModel.Get(), 0.5f, data->worldModelScale, data->worldModelPosition, data->worldModelRotation, amount,
        fromPos, toPos, playHaptics, std::move(callback), std::move(perItemCallback), perItemCallbackTiming, render);
}

void FrameworkEffects::MakeResourceTransfer(ResourceReference resource, double amount, engine::Transform* fromPos,
                                            engine::Transform* toPos, bool playHaptics, Callback callback,
                                            Callback perItemCallback, Timing perItemCallbackTiming, bool render) {
    Resource* data = resource.data();
    if (!data) {
        Fly(nullptr, 0.35f, 1.0f, {}, {}, amount, fromPos, toPos, playHaptics, std::move(callback),
            std::move(perItemCallback), perItemCallbackTiming, render);
        return;
    }
    Fly(data->backpackModel.Get(), 0.35f, data->backpackModelScale, data->backpackModelOffset,
        data->backpackModelRotation, amount, fromPos, toPos, playHaptics, std::move(callback),
        std::move(perItemCallback), perItemCallbackTiming, render);
}
