#pragma once
// Small mission scripts: the cutscene, the level-button lock display, the door trigger
// and the door reference holder. The cash label has its own header (ui_manager.h).

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"

namespace game {

class GameManager1 : public sk::Component {
public:
    sk::Ref<sk::Entity> Heli1, Heli2, Drone;

    void onCreate() override;
    void start() override;
    sk::Routine CutScene();

    template <class T>
    static void describe(sk::FieldTable<T>& t) {
        t.field("Heli1", &T::Heli1).field("Heli2", &T::Heli2).field("Drone", &T::Drone);
    }
};

// On a level button named with its level number.
class LevelUnlocked : public sk::Component {
public:
    // Shown while the button is locked (not interactable), beside the dimmed look.
    sk::Ref<sk::Entity> lockMark;

    void start() override;

    template <class T>
    static void describe(sk::FieldTable<T>& t) {
        t.field("lockMark", &T::lockMark);
    }
};

class DoorOpener : public sk::Component {
public:
    sk::Ref<sk::Entity> door;

    void onTriggerEnter(sk::Collider& other) override;
    void onTriggerExit(sk::Collider& other) override;

    template <class T>
    static void describe(sk::FieldTable<T>& t) {
        t.field("door", &T::door);
    }

private:
    void setOpen(bool open);
};

class PlayerCheckScript : public sk::Component {
public:
    sk::Ref<sk::Entity> door;

    template <class T>
    static void describe(sk::FieldTable<T>& t) {
        t.field("door", &T::door);
    }
};

}  // namespace game
