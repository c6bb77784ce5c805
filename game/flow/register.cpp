#include "game/flow/register.h"

#include "game/flow/game_manager.h"
#include "game/flow/menu.h"
#include "game/flow/mission_extras.h"
#include "game/flow/ui_manager.h"
#include "platform/core/field_codecs.h"
#include "platform/core/reflect.h"
#include "platform/media/animator.h"
#include "platform/media/audio_source.h"
#include "platform/ui/method_registry.h"
#include "platform/ui/text.h"

namespace game {

void registerFlowTypes(sk::TypeRegistry& types) {
    types.add<GameManager>("GameManager");
    types.add<GameManager1>("GameManager1");
    types.add<LevelUnlocked>("LevelUnlocked");
    types.add<uiManager>("uiManager");
    types.add<DoorOpener>("DoorOpener");
    types.add<PlayerCheckScript>("PlayerCheckScript");
    types.add<Menu>("Menu");
}

void registerFlowMethods(sk::MethodRegistry& methods) {
    methods.add<GameManager>("Game_Function", &GameManager::Game_Function);
}

}  // namespace game
