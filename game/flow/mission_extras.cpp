/*
 * Small independent scripts for a mission and its surroundings: the cash label, a timed cutscene,
 * the lock state of level buttons and a door trigger. Score is a shared static that pickups and
 * kills add to, and the label polls it on each update, so nobody has to notify it.
 */
#include "game/flow/mission_extras.h"

#include "game/flow/game_manager.h"
#include "game/flow/progress.h"
#include "game/flow/ui_manager.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/media/animator.h"
#include "platform/physics/collider.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

namespace game {

void uiManager::onCreate() {
    text = getComponent<sk::Text>();
    // The static outlives the label, so each new label starts the count again.
    score = 0;
}

void uiManager::update() {
    if (text) text->text = "Cash: " + std::to_string(score);
}

void GameManager1::onCreate() { world().clock().setTimeScale(1); }

void GameManager1::start() { startRoutine(CutScene()); }

// Each vehicle appears in the same step that hides the one before. The gameplay scene loads after
// 2.9 + 2.9 + 3.9 = 9.7 seconds of waits.
sk::Routine GameManager1::CutScene() {
    if (Heli1) Heli1->setActive(true);
    co_await sk::wait(2.9f);
    if (Heli2) Heli2->setActive(true);
    if (Heli1) Heli1->setActive(false);
    co_await sk::wait(2.9f);
    if (Drone) Drone->setActive(true);
    if (Heli2) Heli2->setActive(false);
    co_await sk::wait(3.9f);
    world().scenes().loadScene(kGameplayScene);
}

void LevelUnlocked::start() {
    sk::Button* button = getComponent<sk::Button>();
    if (!button) {
        world().log().error("LevelUnlocked " + entity().path() + ": no button on the entity");
        return;
    }
    int unlocked = world().prefs().getInt(keys::levelUnlocked(entity().name()));
    // A value other than 0 or 1 keeps the button's scene setting, and the lock mark follows
    // whichever state results.
    if (unlocked == 0) button->interactable = false;
    if (unlocked == 1) button->interactable = true;
    if (lockMark) lockMark->setActive(!button->interactable);
}

void DoorOpener::onTriggerEnter(sk::Collider& other) {
    if (other.entity().compareTag("Player")) setOpen(true);
}

void DoorOpener::onTriggerExit(sk::Collider& other) {
    if (other.entity().compareTag("Player")) setOpen(false);
}

void DoorOpener::setOpen(bool open) {
    // A missing door and a door without an animator end in the same logged error.
    sk::Animator* animator = door ? door->getComponent<sk::Animator>() : nullptr;
    if (!animator) {
        world().log().error("DoorOpener " + entity().path() + ": the door has no animator");
        return;
    }
    animator->setBool("Open", open);
}

}  // namespace game
