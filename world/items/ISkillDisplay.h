#pragma once
// ISkillDisplay: what a row of a skill list shows a skill through. The details view and the
// cast icon both implement it, so either can be the list's row.

class Skill;

class ISkillDisplay {
public:
    virtual ~ISkillDisplay() = default;
    // Shows the skill, or no skill for null.
    virtual void Refresh(Skill* skill) = 0;
};
