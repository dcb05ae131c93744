#pragma once
// SkillExecutable: the component on a skill's template object. Each cast runs Execute once on
// a fresh copy of that object, which is destroyed at the end of the frame, so an effect
// starts all its work inside Execute.

#include "engine/scene/Component.h"

class Skill;

class SkillExecutable : public engine::Component {
public:
    virtual void Execute(Skill*) {}
};
