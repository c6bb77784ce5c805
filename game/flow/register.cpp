/*
 * Ties the names used in scene data to the C++ classes and member functions behind them. One
 * function fills the type registry and the other the method registry; both registries belong to
 * the caller, and nothing is kept here. The component headers are included because registering a
 * class or taking a member's address needs its full definition.
 */
#include "game/flow/register.h"

#include "game/flow/daily_reward_hook.h"
#include "game/flow/game_manager.h"
#include "game/flow/hud_readout.h"
#include "game/flow/kit_hooks.h"
#include "game/flow/menu.h"
#include "game/flow/mission_extras.h"
#include "game/flow/quality_options.h"
#include "game/flow/splash.h"
#include "game/flow/ui_manager.h"
#include "platform/core/field_codecs.h"
#include "platform/physics/layer_mask_codec.h"
#include "platform/core/reflect.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/weapon_inventory.h"
#include "platform/media/animator.h"
#include "platform/media/audio_source.h"
#include "platform/ui/method_registry.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace game {

// The string is what scene data must match, not the C++ identifier. A class can be renamed in code
// if its string stays, but changing a string cuts off the scenes that use the old one. A new flow
// component that scenes are to name needs a line here.
void registerFlowTypes(sk::TypeRegistry& types) {
    types.add<GameManager>("GameManager");
    types.add<GameManager1>("GameManager1");
    types.add<LevelUnlocked>("LevelUnlocked");
    types.add<uiManager>("uiManager");
    types.add<DoorOpener>("DoorOpener");
    types.add<PlayerCheckScript>("PlayerCheckScript");
    types.add<Menu>("Menu");
    types.add<CharacterDamage>("CharacterDamage");
    types.add<BodyPartDamage>("BodyPartDamage");
    types.add<GamePlayerController>("GamePlayerController");
    types.add<GameWeaponInventory>("GameWeaponInventory");
    types.add<GameActiveWeapon>("GameActiveWeapon");
    types.add<DailyCoinsCalendar>("DailyCoinsCalendar");
    types.add<Loadings1>("Loadings1");
    types.add<LoadingAdsScript>("LoadingAdsScript");
    types.add<LetStart>("LetStart");
    types.add<HudReadout>("HudReadout");
    types.add<QualityOptions>("QualityOptions");
}

// Each entry joins a method name to its class and member pointer, so a renamed method can keep its
// old string for existing buttons. A component whose buttons call it, such as QualityOptions,
// needs an entry here as well as in registerFlowTypes.
void registerFlowMethods(sk::MethodRegistry& methods) {
    methods.add<GameManager>("Game_Function", &GameManager::Game_Function);
    methods.add<Menu>("Menu_Function", &Menu::Menu_Function);
    methods.add<Menu>("Level_Selection_Fun", &Menu::Level_Selection_Fun);
    methods.add<Menu>("CarSelFun", &Menu::CarSelFun);
    methods.add<Menu>("Selection1", &Menu::Selection1);
    methods.add<Menu>("gunselectionFunction", &Menu::gunselectionFunction);
    methods.add<DailyCoinsCalendar>("Calendar_Function", &DailyCoinsCalendar::Calendar_Function);
    methods.add<QualityOptions>("Quality_Function", &QualityOptions::Quality_Function);
}

}  // namespace game
