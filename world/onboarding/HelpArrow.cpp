/*
 * Shows and retires the tutorial arrows. Show clones the template under the holder and queues the
 * record in toAdd; OnLateFrame moves the queue into targets, runs the completion tests, removes
 * finished or orphaned arrows and aims the rest. The queue keeps targets from growing while
 * callbacks run. Show does nothing until OnCreate has set the static holder.
 */
#include "world/onboarding/HelpArrow.h"

#include <algorithm>
#include <utility>

#include "engine/math/Vector3.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "world/characters/BasePlayerCharacter.h"

ENGINE_REGISTER(HelpArrow, engine::Component);

void HelpArrow::Fields(engine::FieldVisitor& v) {
    engine::Component::Fields(v);
    v("helperArrow", helperArrow);
    v("disappearRadius", disappearRadius);
}

void HelpArrow::OnCreate() {
    instance = this;
    if (engine::SceneObject* arrow = helperArrow.Get()) arrow->SetActive(false);
}

void HelpArrow::Show(const std::string& id, engine::Transform* target, std::function<bool()> complete,
                     std::optional<engine::Color> color, std::function<void()> callback) {
    HelpArrow* holder = instance.Get();
    engine::SceneObject* arrowTemplate = holder ? holder->helperArrow.Get() : nullptr;
    if (!arrowTemplate || !target) return;
    if (std::any_of(holder->targets.begin(), holder->targets.end(),
                    [&](const ArrowTarget& t) { return t.id == id; }))
        return;
    if (!complete) complete = PlayerWithin(target, 1.0f);
    engine::SceneObject* arrow = engine::Instantiate(arrowTemplate, holder->transform());
    // The template was hidden at creation, so its copy has to be switched on.
    arrow->SetActive(true);
    if (color)
        if (auto* renderer = arrow->GetComponentInChildren<engine::Renderer>(true))
            renderer->material()->SetColor(*color);
    holder->toAdd.push_back({id, target, std::move(complete), std::move(callback), arrow});
}

std::function<bool()> HelpArrow::PlayerWithin(engine::Transform* target, float distance) {
    const engine::Ref<engine::Transform> aim(target);
    return [aim, distance] {
        const Tavik::Core::BasePlayerCharacter* player = Tavik::Core::BasePlayerCharacter::localPlayer.Get();
        const engine::Transform* at = aim.Get();
        // The comparison is strict: with a distance of 1, a player exactly 1 unit away does not
        // pass yet.
        return player && at &&
               engine::Vector3::Distance(player->transform()->position(), at->position()) < distance;
    };
}

void HelpArrow::OnLateFrame() {
    for (ArrowTarget& added : toAdd) targets.push_back(std::move(added));
    toAdd.clear();
    if (targets.empty()) return;

    // Walked by index: a completion may ask for new arrows, which wait in toAdd.
    std::vector<bool> done(targets.size(), false);
    const engine::Ref<HelpArrow> self(this);
    for (std::size_t i = 0; i < done.size(); ++i) {
        if (!targets[i].isComplete || !targets[i].isComplete()) continue;
        // Copied to a local because the completion may destroy the holder, and with it the stored
        // function that is still running.
        std::function<void()> onComplete = targets[i].onComplete;
        if (onComplete) onComplete();
        if (!self) return;  // the completion took the holder down with it
        // Finished entries are only marked here, so the indexes of targets and done keep matching
        // until the walk is over.
        done[i] = true;
        if (engine::SceneObject* arrow = targets[i].arrow.Get()) engine::Destroy(arrow);
    }
    // Counts along with the predicate, which has to see each element once and in order. With done
    // as false, true, false, the second arrow goes and the others stay if their targets exist.
    std::size_t at = 0;
    std::erase_if(targets, [&](const ArrowTarget& t) {
        if (done[at++]) return true;
        if (t.target) return false;
        if (engine::SceneObject* arrow = t.arrow.Get()) engine::Destroy(arrow);
        return true;
    });

    const engine::Vector3 own = transform()->position();
    for (const ArrowTarget& t : targets) {
        engine::SceneObject* arrow = t.arrow.Get();
        const engine::Transform* aim = t.target.Get();
        // An entry whose arrow object is gone stays in the list, so its completion can still run
        // later.
        if (!arrow || !aim) continue;
        // Measured from the holder, not the player. With a radius of 3, an arrow is hidden at 2.9
        // and shown again at 3.0; while hidden it is still tested for completion.
        if (engine::Vector3::Distance(own, aim->position()) < disappearRadius) {
            arrow->SetActive(false);
            continue;
        }
        arrow->SetActive(true);
        arrow->transform()->LookAt(*aim, engine::Vector3::up());
    }
}
