/*
 * Keeps the skill rows in step with the local player's collection by throwing them all away and
 * building them anew. OnStart leaves Bind to run once a local player exists; Bind subscribes
 * Refresh to the collection and runs it once for what is already there. Refresh looks the
 * collection up again each time, while boundTo_ only remembers which one was subscribed to.
 */
#include "world/items/UISkillList.h"

#include <algorithm>

#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "world/characters/BasePlayerCharacter.h"
#include "world/items/EntitySkillCollection.h"
#include "world/items/ISkillDisplay.h"

ENGINE_REGISTER(UISkillList, engine::Component);

void UISkillList::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("templateItemDisplay", templateItemDisplay);
    v("listParent", listParent);
}

void UISkillList::OnCreate() {
    // The template stays in the scene as the source of copies, so AddItem has to activate each
    // copy itself.
    if (engine::SceneObject* row = templateItemDisplay.Get()) row->SetActive(false);
}

void UISkillList::OnStart() {
    // The callback may run after this list is destroyed, so it holds a Ref and checks it instead
    // of using this.
    const engine::Ref<UISkillList> self(this);
    Tavik::Core::BasePlayerCharacter::DoWhenLocalPlayerExists([self] {
        if (UISkillList* list = self.Get()) list->Bind();
    });
}

EntitySkillCollection* UISkillList::PlayerSkills() const {
    Tavik::Core::BasePlayerCharacter* player = Tavik::Core::BasePlayerCharacter::localPlayer.Get();
    return player ? player->skills.Get() : nullptr;
}

void UISkillList::Bind() {
    EntitySkillCollection* skills = PlayerSkills();
    // Without the comparison with boundTo_, a second Bind on the same collection would subscribe
    // twice and rebuild the rows twice per change.
    if (skills && boundTo_.Get() != skills) {
        // Tied to the list, so a destroyed list is never called.
        skills->onCollectionChanged.Add(this, [this] { Refresh(); });
        boundTo_ = skills;
    }
    Refresh();
}

void UISkillList::Refresh() {
    Clear();
    EntitySkillCollection* skills = PlayerSkills();
    if (!skills) return;
    // Sorting a copy leaves the collection's own order alone. Records with equal slots keep their
    // list order: slots 2, 0, 2 become 0, 2, 2 with the earlier 2 still first.
    std::vector<EntitySkillCollection::SavedSkill> bySlot = skills->list;
    std::stable_sort(bySlot.begin(), bySlot.end(),
                     [](const auto& a, const auto& b) { return a.slotID < b.slotID; });
    for (const EntitySkillCollection::SavedSkill& record : bySlot) AddItem(record.skill.Get());
}

void UISkillList::Clear() {
    for (const engine::Ref<engine::SceneObject>& row : panels)
        if (row) engine::Destroy(row);
    panels.clear();
}

void UISkillList::AddItem(Skill* skill) {
    engine::SceneObject* original = templateItemDisplay.Get();
    if (!original) return;
    engine::SceneObject* row = engine::Instantiate(original, listParent.Get(), false);
    if (!row) return;
    row->SetActive(true);
    panels.emplace_back(row);
    // A template without an ISkillDisplay still gives a row, only an unfilled one.
    if (ISkillDisplay* display = row->GetComponent<ISkillDisplay>()) display->Refresh(skill);
}
