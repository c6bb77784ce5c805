#pragma once
// The game's attack unit: the kit's unit plus one published for the whole process, so that
// a pointing device in the scene can set off enemy fire (see LaserPointer).

#include "game/progress/statics.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/kit/npc_attack.h"

namespace game {

class NPCAttack : public sk::NpcAttack {
public:
    // The first unit to be enabled while none is published; replaced only once it is destroyed.
    inline static sk::Ref<NPCAttack> kk;

    void onEnable() override;

    template <class T>
    static void describe(sk::FieldTable<T>& t) {
        sk::NpcAttack::describe(t);
    }
};

inline const StaticsEntries kNPCAttackStatics{{"NPCAttack.kk", NPCAttack::kk}};

}  // namespace game
