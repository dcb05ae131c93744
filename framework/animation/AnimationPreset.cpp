/*
 * Finds clips by type and manages their props. Initialize must run first to hang hidden copies
 * under the rig's bones; OnPlay and OnCancel then switch those copies on and off.
 */
#include "framework/animation/AnimationPreset.h"

#include "engine/log/Debug.h"
#include "engine/scene/Objects.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(AnimationPreset, engine::DataAsset);

void AnimationPreset::AnimationData::Initialize(engine::Animator* animator) {
    if (!animator) return;
    for (AnimationEquip& equip : equipItems) {
        if (equip.item || !equip.itemTemplate) continue;
        engine::Transform* bone = animator->GetBoneTransform(equip.bone);
        if (!bone) {
            engine::Debug::LogWarning("AnimationPreset: the rig of \"" + animator->sceneObject()->name +
                                      "\" has no bone " + std::string(engine::BoneName(equip.bone)) +
                                      " for a prop of the clip \"" + type + "\"");
            // Only this prop is given up; the clip's others are still made.
            continue;
        }
        engine::SceneObject* copy = engine::Instantiate(equip.itemTemplate.Get(), bone, false);
        if (!copy) continue;
        copy->SetActive(false);
        equip.item = copy;
    }
}

void AnimationPreset::AnimationData::OnPlay() {
    for (AnimationEquip& equip : equipItems) {
        // Entries without a copy, for instance because the bone was not found, are passed over.
        if (equip.item) equip.item->SetActive(true);
    }
}

void AnimationPreset::AnimationData::OnCancel() {
    for (AnimationEquip& equip : equipItems) {
        if (equip.item) equip.item->SetActive(false);
    }
}

AnimationPreset::AnimationData* AnimationPreset::Find(std::string_view type) {
    for (AnimationData& data : animations) {
        if (data.type == type) return &data;
    }
    return nullptr;
}

const AnimationPreset::AnimationData* AnimationPreset::Find(std::string_view type) const {
    // Casting const away lets both overloads share one search; that search changes nothing, and
    // the result is const again for the caller.
    return const_cast<AnimationPreset*>(this)->Find(type);
}
