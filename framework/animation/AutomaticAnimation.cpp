/*
 * Registers the component, names the values of its three enums and hands its settings to a field
 * visitor.
 */
#include "framework/animation/AutomaticAnimation.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(AutomaticAnimation, engine::Component);

std::span<const engine::EnumEntry> EnumNamesOf(AutomaticAnimation::LayerType) {
    // Static, so the span returned below outlives the call; each name carries its number
    // explicitly.
    static constexpr engine::EnumEntry names[] = {
        {"BOOL_TOGGLE_DEFAULT_HIDE", 0}, {"BOOL_TOGGLE_DEFAULT_SHOW", 1}, {"IDLE_ANIMATION", 2}, {"RESERVED", 3}};
    return names;
}

std::span<const engine::EnumEntry> EnumNamesOf(AutomaticAnimation::AnimType) {
    static constexpr engine::EnumEntry names[] = {{"SCALE", 0}, {"SLIDE", 1}, {"ROT_SCALE", 2}, {"ROTATE", 3}};
    return names;
}

std::span<const engine::EnumEntry> EnumNamesOf(AutomaticAnimation::EventType) {
    static constexpr engine::EnumEntry names[] = {{"SHOW", 0}, {"HIDE", 1}, {"IDLE_STATIC", 2}, {"IDLE_ANIMATED", 3}};
    return names;
}

void AutomaticAnimation::Fields(engine::FieldVisitor& v) {
    // The base class's fields are visited first, then the component's own.
    Component::Fields(v);
    v("animator", animator);
    v("baseLayer", baseLayer);
    v("layers", layers);
    v("showBaseLayer", showBaseLayer);
    v("showCustomLayers", showCustomLayers);
}
