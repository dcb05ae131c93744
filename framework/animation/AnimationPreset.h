#pragma once
// AnimationPreset: a data asset that maps a clip's type id ("attack", "chop", "spawn") to the
// state of the animation state machine that plays it, the clip's length and the props that
// are shown only while it plays. GenericAnimation plays clips through it.
//
// Sections:
//   1. AnimationEquip: one prop on one bone
//   2. AnimationData: one clip
//   3. AnimationPreset: the asset
//
// Props are made per character: Initialize copies each prop template under its bone once, and
// the clip then shows and hides those copies. A preset shared by several characters is
// therefore copied per component first (GenericAnimation does this at creation).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/Ref.h"
#include "engine/scene/DataAsset.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Fields.h"

class AnimationPreset : public engine::DataAsset {
public:
    // ---- 1. AnimationEquip ----------------------------------------------------------------

    struct AnimationEquip {
        engine::HumanBodyBones bone = engine::HumanBodyBones::Hips;
        // The prop's template; saved as "template", which C++ keeps as a keyword.
        engine::Ref<engine::SceneObject> itemTemplate;
        // The copy made by Initialize, under the bone; none until then.
        engine::Ref<engine::SceneObject> item;

        void Fields(engine::FieldVisitor& v) {
            v("bone", bone);
            v("template", itemTemplate);
            v("item", item);
        }
    };

    // ---- 2. AnimationData -----------------------------------------------------------------

    struct AnimationData {
        std::string type;
        std::string sequenceName;
        float clipLength = 0.0f;  // seconds at speed 1
        std::vector<AnimationEquip> equipItems;
        float speed = -1.0f;  // carried with the data; playback takes its speed from the caller

        // Copies every prop template under its bone of `animator`'s rig, keeping the template's
        // local pose, and hides the copy until the clip plays. A prop whose copy already exists
        // is left alone, so a second call makes no duplicates; a rig without the bone gets no
        // prop (logged), rather than a prop floating at the scene root.
        void Initialize(engine::Animator* animator);
        // Shows the props.
        void OnPlay();
        // Hides the props.
        void OnCancel();

        void Fields(engine::FieldVisitor& v) {
            v("type", type);
            v("sequenceName", sequenceName);
            v("clipLength", clipLength);
            v("equipItems", equipItems);
            v("speed", speed);
        }
    };

    // ---- 3. AnimationPreset ---------------------------------------------------------------

    // The controller asset the preset was authored for; an authoring aid, not read in play.
    engine::Ref<engine::AnimatorController> animationController;
    std::vector<AnimationData> animations;

    // The first clip of this type (exact text equality), or null.
    AnimationData* Find(std::string_view type);
    const AnimationData* Find(std::string_view type) const;

    void Fields(engine::FieldVisitor& v) override {
        DataAsset::Fields(v);
        v("animationController", animationController);
        v("animations", animations);
    }
};

// Marks a field that chooses a clip type from the preset of the GenericAnimation held in a
// sibling field; read by authoring tools only.
struct GenericAnimationPresetAttribute {
    explicit GenericAnimationPresetAttribute(std::string genericAnimationFieldName)
        : genericAnimation(std::move(genericAnimationFieldName)) {}
    std::string genericAnimation;
};

// Marks a field that chooses a clip type from the preset stored at `presetPath`; read by
// authoring tools only.
struct AnimationPresetAttribute {
    explicit AnimationPresetAttribute(std::string presetPath) : presetPath(std::move(presetPath)) {}
    std::string presetPath;
};
