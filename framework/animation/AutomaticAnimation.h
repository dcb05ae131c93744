#pragma once
// AutomaticAnimation: the authored description of show, hide and idle animations of interface
// elements. The animations themselves are built into the animation state machine when the
// scene is authored; in the running game this component only carries that data.
//
// Sections:
//   1. Enumerations
//   2. LayerSettings, Element, Layer
//   3. The component

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Fields.h"

class AutomaticAnimation : public engine::Component {
public:
    // ---- 1. Enumerations ------------------------------------------------------------------

    enum class LayerType { BOOL_TOGGLE_DEFAULT_HIDE = 0, BOOL_TOGGLE_DEFAULT_SHOW = 1, IDLE_ANIMATION = 2, RESERVED = 3 };
    enum class AnimType { SCALE = 0, SLIDE = 1, ROT_SCALE = 2, ROTATE = 3 };
    enum class EventType { SHOW = 0, HIDE = 1, IDLE_STATIC = 2, IDLE_ANIMATED = 3 };

    // ---- 2. LayerSettings, Element, Layer -------------------------------------------------

    // Seconds, degrees and a scale factor.
    struct LayerSettings {
        float defaultShowDelay = 0.25f;
        float defaultHideDelay = 0.1f;
        float defaultShowDuration = 0.5f;
        float defaultHideDuration = 0.25f;
        float defaultRotationAmount = -180.0f;
        float defaultOverscaleAmount = 1.25f;

        void Fields(engine::FieldVisitor& v) {
            v("defaultShowDelay", defaultShowDelay);
            v("defaultHideDelay", defaultHideDelay);
            v("defaultShowDuration", defaultShowDuration);
            v("defaultHideDuration", defaultHideDuration);
            v("defaultRotationAmount", defaultRotationAmount);
            v("defaultOverscaleAmount", defaultOverscaleAmount);
        }
    };

    struct Element {
        // Authoring tools make elements without a delay; they start at a quarter second.
        Element() : Element(0.25f) {}
        explicit Element(float delay) : delay(delay) {}

        engine::Ref<engine::SceneObject> element;
        AnimType animType = AnimType::SCALE;
        float delay;
        bool foldedOut = false;

        void Fields(engine::FieldVisitor& v) {
            v("element", element);
            v("animType", animType);
            v("delay", delay);
            v("foldedOut", foldedOut);
        }
    };

    struct Layer {
        Layer() = default;
        explicit Layer(std::string name) : name(std::move(name)) {}

        std::string name;
        LayerType layerType = LayerType::BOOL_TOGGLE_DEFAULT_HIDE;
        std::string parameterName;  // the animation parameter that toggles the layer
        std::vector<Element> elements;
        LayerSettings settings;
        bool foldedOut = false;

        void Fields(engine::FieldVisitor& v) {
            v("name", name);
            v("layerType", layerType);
            v("parameterName", parameterName);
            v("elements", elements);
            v("settings", settings);
            v("foldedOut", foldedOut);
        }
    };

    // ---- 3. The component -----------------------------------------------------------------

    engine::Ref<engine::Animator> animator;
    Layer baseLayer{"Base Layer"};
    std::vector<Layer> layers;
    bool showBaseLayer = true;
    bool showCustomLayers = false;

    void Fields(engine::FieldVisitor& v) override;
};

std::span<const engine::EnumEntry> EnumNamesOf(AutomaticAnimation::LayerType);
std::span<const engine::EnumEntry> EnumNamesOf(AutomaticAnimation::AnimType);
std::span<const engine::EnumEntry> EnumNamesOf(AutomaticAnimation::EventType);
