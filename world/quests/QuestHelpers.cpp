/*
 * Turns touched items and gained resources into progress on the manual quest that sits on the same
 * object. A touch goes from the item to its helper, which counts it, hides the item and saves; the
 * helper's answer decides whether the item is marked collected. OnCreate has to run before
 * OnStart, because it finds the quest and links the items that the spawn rule and the saved record
 * then act on. The resource helper listens to the local player's inventory instead and writes no
 * record itself.
 */
#include "world/quests/QuestHelpers.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/log/Debug.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "framework/animation/GameSettings.h"
#include "framework/data/EntityResourceInventory.h"
#include "framework/persistence/Database.h"
#include "world/characters/BasePlayerCharacter.h"
#include "world/progression/BaseFXManager.h"
#include "world/quests/SavedRecord.h"

ENGINE_REGISTER(Tavik::Components::QuestCollectItem, engine::Component);
ENGINE_REGISTER(Tavik::Components::QuestHelperCollectItems, engine::Component);
ENGINE_REGISTER(Tavik::Components::QuestHelperCollectResources, engine::Component);

namespace Tavik::Components {

// ---- 1. QuestCollectItem ----------------------------------------------------------------

void QuestCollectItem::Fields(engine::FieldVisitor& v) {
    engine::Component::Fields(v);
    v("questHelper", questHelper);
    v("onCollectable", onCollectable);
}

void QuestCollectItem::OnCreate() {
    engine::SceneObject* object = sceneObject();
    if (GameSettings* settings = GameSettings::instance()) object->SetLayer(settings->layerWorld);
    // A copy of a collectable item brings its body and trigger along: they are reused.
    auto* body = object->GetComponent<engine::RigidBody>();
    if (!body) body = object->AddComponent<engine::RigidBody>();
    body->SetIsKinematic(true);
    body->SetUseGravity(false);
    auto* sphere = object->GetComponent<engine::SphereCollider>();
    if (!sphere) sphere = object->AddComponent<engine::SphereCollider>();
    sphere->SetIsTrigger(true);
    // Fitted to what the item draws: the sphere around the renderers' world box, in the
    // object's own space. An item that draws nothing keeps the collider's own size.
    bool any = false;
    // The first renderer's box replaces this one instead of being merged into it, so the default
    // box never stretches the result.
    engine::Bounds box;
    for (engine::Renderer* r : object->GetComponentsInChildren<engine::Renderer>(true)) {
        if (!any)
            box = r->bounds();
        else
            box.Encapsulate(r->bounds());
        any = true;
    }
    if (!any) return;
    const engine::Vector3 scale = transform()->lossyScale();
    // The radius is divided by the largest axis scale to bring it into the object's own space:
    // extents (1, 2, 2) have length 3, and with a largest scale of 2 the radius becomes 1.5. A
    // scale of zero keeps the collider's radius, as there is nothing to divide by.
    const float largest = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
    sphere->SetCenter(transform()->InverseTransformPoint(box.center));
    if (largest > 0) sphere->SetRadius(box.extents.magnitude() / largest);
}

void QuestCollectItem::OnTriggerContact(engine::Collider& other) {
    engine::SceneObject* toucher = other.sceneObject();
    if (toucher && toucher->GetComponentInParent<Tavik::Core::BasePlayerCharacter>()) OnCollect();
}

// The flag takes the helper's answer, so a touch that is refused, for instance before the quest is
// active, leaves the item collectable for a later one. Once it is true, further touches return
// early and cannot count twice.
void QuestCollectItem::OnCollect() {
    if (collected) return;
    QuestHelperCollectItems* helper = questHelper.Get();
    collected = helper && helper->OnCollected(sceneObject());
    if (collected) Tavik::Core::BaseFXManager::MakeCollectStartEffect(transform()->position());
}

// ---- 2. QuestHelperCollectItems ---------------------------------------------------------

std::span<const engine::EnumEntry> EnumNamesOf(QuestHelperCollectItems::SpawnType) {
    static constexpr engine::EnumEntry names[] = {{"ITEMS_ALWAYS_PRESENT", 0}, {"ITEMS_SPAWN_ON_ASSIGN", 1}};
    return names;
}

void QuestHelperCollectItems::Fields(engine::FieldVisitor& v) {
    engine::Component::Fields(v);
    v("spawnType", spawnType);
    v("items", items);
}

// The target is compared with the length of the list, empty entries included: four entries, one of
// them null, match a target of 4. A mismatch is only logged and the items are linked all the same.
void QuestHelperCollectItems::OnCreate() {
    quest = GetComponent<ManualProgressQuest>();
    ManualProgressQuest* own = quest.Get();
    if (!own) {
        engine::Debug::LogError("QuestHelperCollectItems on \"" + sceneObject()->name +
                                "\" has no manual quest beside it");
        return;
    }
    own->onAssigned.Add(this, [this] { OnQuestAssigned(); });
    if (own->progressTargetValue != static_cast<double>(items.size()))
        engine::Debug::LogError("Quest " + own->id + " has mismatched target progress!");
    for (const auto& entry : items) {
        engine::SceneObject* item = entry.Get();
        if (!item) continue;
        // An item may come with its own component, whose settings are then kept; only the link
        // back to this helper is overwritten.
        QuestCollectItem* collectable = item->GetComponent<QuestCollectItem>();
        if (!collectable) collectable = item->AddComponent<QuestCollectItem>();
        collectable->questHelper = this;
    }
}

QuestCollectItem* QuestHelperCollectItems::ItemAt(std::size_t i) const {
    engine::SceneObject* item = i < items.size() ? items[i].Get() : nullptr;
    return item ? item->GetComponent<QuestCollectItem>() : nullptr;
}

// Only the spawn-on-assign mode changes visibility here. The event is raised in both modes, for
// each item that has the component, collected ones included.
void QuestHelperCollectItems::OnQuestAssigned() {
    for (std::size_t i = 0; i < items.size(); ++i) {
        QuestCollectItem* collectable = ItemAt(i);
        // An item collected before (also in an earlier run) stays gone.
        if (spawnType == SpawnType::ITEMS_SPAWN_ON_ASSIGN && items[i] &&
            !(collectable && collectable->isCollected()))
            items[i].Get()->SetActive(true);
        if (collectable) collectable->onCollectable.Invoke();
    }
}

// Sets all items by the quest's state, then lets the record correct single ones, so Load has to
// come last. With three items, an active quest and a record of true, false, false, all three are
// shown first and then the first is hidden. Without a usable record the spawn rule stands.
void QuestHelperCollectItems::OnStart() {
    ManualProgressQuest* own = quest.Get();
    if (!own) return;
    const bool present = spawnType == SpawnType::ITEMS_ALWAYS_PRESENT
                             ? !own->readyToComplete()
                             : own->active() && !own->readyToComplete();
    for (const auto& entry : items)
        if (engine::SceneObject* item = entry.Get()) item->SetActive(present);
    Load();
}

// Returns true only when the item was counted, which the item uses to mark itself. The item is
// hidden before Save because the record is built from the active flags; saved the other way round,
// it would still be written as not collected.
bool QuestHelperCollectItems::OnCollected(engine::SceneObject* item) {
    ManualProgressQuest* own = quest.Get();
    if (!own || !own->active() || !item) return false;
    own->AddProgress(1);
    item->SetActive(false);
    Save();
    return true;
}

// The quest's id names the store, so without a quest nothing is written.
void QuestHelperCollectItems::Save() {
    if (ManualProgressQuest* own = quest.Get())
        Tavik::Core::Database::Write<engine::JsonNode>(own->id, "items", SerializeJSON());
}

// A missing or damaged record does not come back as an array, so DeserializeJSON leaves the items
// as they are.
void QuestHelperCollectItems::Load() {
    if (ManualProgressQuest* own = quest.Get())
        DeserializeJSON(
            Tavik::Core::ReadSavedRecord(own->id, "items", "the items of the quest \"" + own->id + "\""));
}

engine::JsonNode QuestHelperCollectItems::SerializeJSON() {
    engine::JsonNode list = engine::JsonNode::array();
    for (const auto& entry : items) {
        const engine::SceneObject* item = entry.Get();
        engine::JsonNode element = engine::JsonNode::object();
        // A null entry still writes an element, which keeps the later ones at their own index;
        // restoring matches by position alone, so reordering the list changes what an old record
        // means.
        element["collected"] = !item || !item->activeSelf();
        list.push_back(std::move(element));
    }
    return list;
}

// Restores visibility and the collected mark together, since OnQuestAssigned reads the mark to
// decide what stays hidden. No progress is added here: the record says which items are gone, not
// how far the quest is.
void QuestHelperCollectItems::DeserializeJSON(const engine::JsonNode& data) {
    if (!data.is_array()) return;
    const std::size_t count = std::min(data.size(), items.size());
    for (std::size_t i = 0; i < count; ++i) {
        const engine::JsonNode& element = data[i];
        const auto flag = element.is_object() ? element.find("collected") : element.end();
        engine::SceneObject* item = items[i].Get();
        if (!item || !element.is_object() || flag == element.end() || !flag->is_boolean()) continue;
        const bool collected = flag->get<bool>();
        item->SetActive(!collected);
        if (QuestCollectItem* collectable = ItemAt(i)) collectable->MarkCollected(collected);
    }
}

// ---- 3. QuestHelperCollectResources -----------------------------------------------------

void QuestHelperCollectResources::Fields(engine::FieldVisitor& v) {
    engine::Component::Fields(v);
    v("resource", resource);
}

void QuestHelperCollectResources::OnCreate() {
    quest = GetComponent<ManualProgressQuest>();
}

void QuestHelperCollectResources::OnStart() {
    // The callback may run later, when this helper no longer exists, so it holds a reference and
    // checks it.
    const engine::Ref<QuestHelperCollectResources> self(this);
    Tavik::Core::BasePlayerCharacter::DoWhenLocalPlayerExists([self] {
        QuestHelperCollectResources* helper = self.Get();
        Tavik::Core::BasePlayerCharacter* player = Tavik::Core::BasePlayerCharacter::localPlayer.Get();
        EntityResourceInventory* inventory = player ? player->resourceInventory.Get() : nullptr;
        // Running again for the same inventory adds no second listener, which would count each
        // gain twice.
        if (!helper || !inventory || helper->following_.Get() == inventory) return;
        helper->following_ = inventory;
        inventory->onItemAdded.Add(helper,
                                   [helper](const ResourceQuantity& q) { helper->OnResourceAdded(q); });
    });
}

void QuestHelperCollectResources::OnResourceAdded(const ResourceQuantity& quantity) {
    ManualProgressQuest* own = quest.Get();
    if (!own || quantity.reference().type != resource.type) return;
    // Each gain is cut to its whole part by itself and the rest is not carried over: 2.7 adds 2,
    // and two gains of 0.6 add 0.
    own->AddProgress(std::trunc(quantity.amount()));
}

}  // namespace Tavik::Components
