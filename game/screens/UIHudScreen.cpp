/*
 * Binds the HUD to the game's events: a reset shows it with the current level's icon, a win or a
 * fail hides it, and the home button appears on entering gameplay and goes away on a pause or a
 * reset. A click on that button asks for a reset, which leads back to Show.
 */
#include "game/screens/UIHudScreen.h"

#include "engine/animation/Animator.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/content/Level.h"

ENGINE_REGISTER(UIHudScreen, UIBaseScreen);

void UIHudScreen::OnCreate() {
    instance = this;
    UIBaseScreen::OnCreate();
    GameEvents::onReset.Add(this, [this] { Show(); });
    GameEvents::onLevelFail.Add(this, [this] { Hide(); });
    GameEvents::onLevelWin.Add(this, [this] { Hide(); });
    GameEvents::onEnterGameplay.Add(this, [this] { ShowHomeButton(); });
    GameEvents::onEnterPaused.Add(this, [this] { HideHomeButton(); });
    GameEvents::onReset.Add(this, [this] { HideHomeButton(); });
    if (homeButton) homeButton->onClick.Add(this, [this] { OnClickReset(); });
}

void UIHudScreen::Show() {
    UIBaseScreen::Show();
    // Undoes the disabling in OnClickReset, so the home button works again in the next round.
    EnableButtons(true);
    Level* level = GameManager::currentLevel();
    for (engine::UIImage* image : {silhouetteFoodIcon.Get(), silhouetteFoodIconFill.Get()})
        if (image) image->sprite = level ? level->foodItemIcon : nullptr;
}

void UIHudScreen::ShowHomeButton() {
    if (anim) anim->SetBool("HomeButton", true);
}

void UIHudScreen::HideHomeButton() {
    // Only the animator's flag changes here; OnClickReset checks the state itself, so a click
    // outside play does nothing.
    if (anim) anim->SetBool("HomeButton", false);
}

void UIHudScreen::OnClickReset() {
    if (GameEvents::state != GameEvents::State::PLAYING) return;
    // Disabled ahead of the reset so a second click cannot ask for another.
    EnableButtons(false);
    GameEvents::EnterReset(true);
}

void UIHudScreen::Fields(engine::FieldVisitor& v) {
    UIBaseScreen::Fields(v);
    v("silhouetteFoodIcon", silhouetteFoodIcon);
    v("silhouetteFoodIconFill", silhouetteFoodIconFill);
    v("homeButton", homeButton);
}
