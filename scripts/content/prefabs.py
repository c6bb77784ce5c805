"""The soldier templates, the six weapons, the pickups, the door and
the ad manager, as prefab files."""

from clips import ALERTS, MISSION_MUSIC, PICKUP_SOUNDS, TAUNTS, WEAPON_KEYS, footsteps  # noqa: F401
from content_common import (LAYER_IGNORE_RAYCAST, LAYER_SOLDIER, LAYER_COVER, SOLDIER_SEARCH_MASK, audio,
                            comp, entity, r2, state_table, vec)

# The tag the mission controller counts its enemies by; the kit is told it through the
# damage receiver, so that no corpse carries it.
ENEMY_TAG = "Finish"

# ---- weapons ----------------------------------------------------------------------------

# Shop position k is inventory slot k. Prices rise from free to one that takes several
# missions of kills to earn; the first two are owned from the start anyway.
WEAPONS = [
    {"display": "Hornet", "kind": "Pistol", "price": 0, "damage": 22, "fireRate": 0.3, "automatic": False,
     "range": 120, "clip": 12, "ammo": 48, "reloadTime": 1.2, "spread": 1.8, "recoil": 1.6},
    {"display": "Viper", "kind": "Compact SMG", "price": 500, "damage": 16, "fireRate": 0.08, "automatic": True,
     "range": 150, "clip": 30, "ammo": 120, "reloadTime": 1.4, "spread": 2.2, "recoil": 0.8},
    {"display": "Jackal", "kind": "Assault Rifle", "price": 2000, "damage": 28, "fireRate": 0.11, "automatic": True,
     "range": 300, "clip": 30, "ammo": 150, "reloadTime": 1.6, "spread": 1.4, "recoil": 1.2},
    {"display": "Cobra", "kind": "Combat Shotgun", "price": 4500, "damage": 70, "fireRate": 0.7, "automatic": False,
     "range": 40, "clip": 8, "ammo": 40, "reloadTime": 2.4, "spread": 3.5, "recoil": 3.0},
    {"display": "Raptor", "kind": "Battle Rifle", "price": 8000, "damage": 45, "fireRate": 0.16, "automatic": True,
     "range": 400, "clip": 20, "ammo": 100, "reloadTime": 1.9, "spread": 1.0, "recoil": 1.8},
    {"display": "Titan", "kind": "Marksman Rifle", "price": 14000, "damage": 110, "fireRate": 0.9, "automatic": False,
     "range": 800, "clip": 5, "ammo": 30, "reloadTime": 2.8, "spread": 0.6, "recoil": 4.0, "scoped": True},
]
for _w in WEAPONS:
    _key = _w["display"].lower()
    _w["fire"] = "weapon_" + _key + "_fire"
    _w["reload"] = "weapon_" + _key + "_reload"
    _w["fireLength"] = 0.25 if _w["automatic"] else 0.6
    _w["prefab"] = "prefabs/weapons/" + _key + ".json"
    assert _key in WEAPON_KEYS, "each weapon has its sounds in clips.py"


def weapon_features(w):
    """The feature sheet lines of the shop: the same numbers the weapon prefab fires with."""
    per_minute = round(60 / w["fireRate"])
    return [w["kind"], "Damage " + str(w["damage"]), "Rate " + str(per_minute) + " rpm",
            "Range " + str(w["range"]) + " m", "Magazine " + str(w["clip"]) + " + " + str(w["ammo"])]


def weapon_prefab(w):
    fields = {
        "damage": w["damage"], "range": w["range"], "fireRate": w["fireRate"], "automatic": w["automatic"],
        "spread": w["spread"], "aimSpread": r2(w["spread"] / 6), "recoil": w["recoil"],
        "bulletsPerClip": w["clip"], "bulletsLeft": w["clip"], "ammo": w["ammo"], "reloadTime": w["reloadTime"],
        "scopedAim": bool(w.get("scoped", False)), "showAimingCrosshair": True,
        "fireSound": w["fire"], "reloadSound": w["reload"], "emptySound": "weapon_empty_click",
        "impactSound": "bullet_impact",
    }
    model = entity("Model", [comp("BoxCollider", {"size": vec(0.08, 0.16, 0.6), "isTrigger": True})],
                   position=(0, -0.05, 0.3), layer=LAYER_IGNORE_RAYCAST)
    return {"prefab": entity(w["display"], [comp("GameActiveWeapon", fields),
                                            comp("AudioSource", {"playOnAwake": False})],
                             children=[model], position=(0.25, -0.25, 0.4))}


# ---- soldiers -----------------------------------------------------------------------

SOLDIER_PREFAB = "prefabs/soldier.json"
REINFORCEMENT_PREFAB = "prefabs/soldier_reinforcement.json"


def soldier_state_table():
    return state_table(
        {"AnimState": "int", "Attack": "trigger"},
        [{"name": "idle", "length": 1.2, "loop": True}, {"name": "walk", "length": 1.0, "loop": True},
         {"name": "run", "length": 0.7, "loop": True}, {"name": "attack", "length": 0.6, "loop": False}],
        [{"from": "Any", "to": "attack", "when": [{"param": "Attack"}]},
         {"from": "idle", "to": "walk", "when": [{"param": "AnimState", "equals": 1}]},
         {"from": "idle", "to": "run", "when": [{"param": "AnimState", "equals": 2}]},
         {"from": "walk", "to": "idle", "when": [{"param": "AnimState", "equals": 0}]},
         {"from": "walk", "to": "run", "when": [{"param": "AnimState", "equals": 2}]},
         {"from": "run", "to": "idle", "when": [{"param": "AnimState", "equals": 0}]},
         {"from": "run", "to": "walk", "when": [{"param": "AnimState", "equals": 1}]},
         {"from": "attack", "to": "idle", "exitTime": 1.0, "when": [{"param": "AnimState", "equals": 0}]},
         {"from": "attack", "to": "walk", "exitTime": 1.0, "when": [{"param": "AnimState", "equals": 1}]},
         {"from": "attack", "to": "run", "exitTime": 1.0, "when": [{"param": "AnimState", "equals": 2}]}],
        default="idle")


def soldier_prefab():
    """The soldier template: its root counts as an enemy (tag "Finish") until it dies,
    when the damage receiver switches it off. Its feet are at the root, on the nav mesh."""
    ai = {
        "factionNum": 2, "eyeHeight": 1.6, "searchMask": SOLDIER_SEARCH_MASK,
        "stayFx1": "voice_stay_1", "stayFx2": "voice_stay_2",
        "followFx1": "voice_follow_1", "followFx2": "voice_follow_2",
        "moveToFx1": "voice_move_1", "moveToFx2": "voice_move_2",
        "jokeFx": "voice_joke_1", "jokeFx2": "voice_joke_2",
        "tauntSnds": TAUNTS, "alertSnds": ALERTS, "footSteps": footsteps("grass"),
        "walkStepTime": 0.55, "runStepTime": 0.32,
    }
    comps = [
        comp("AI", ai),
        comp("NavAgent", {"speed": 6, "acceleration": 60, "angularSpeed": 360, "radius": 0.4}),
        comp("Animator", {"controller": soldier_state_table()}),
        comp("AudioSource", {"playOnAwake": False, "spatialBlend": 1}),
        comp("NPCAttack", {"fireSound": "npc_rifle_fire", "reloadSound": "npc_rifle_reload",
                            "impactSound": "bullet_impact"}),
        comp("CharacterDamage", {"hitPoints": 100, "scorepoint": 50, "countedTag": ENEMY_TAG}),
        comp("Rigidbody", {"isKinematic": True, "mass": 80}),
    ]
    mark = entity("HeadShotMark", active=False, position=(0, 0.3, 0))
    parts = [
        entity("Head", [comp("SphereCollider", {"radius": 0.16}),
                        comp("BodyPartDamage", {"damageMultiplier": 3, "headshotSound": "headshot_ding",
                                                "HeadShot": "Head/HeadShotMark"})],
               children=[mark], position=(0, 1.68, 0), layer=LAYER_SOLDIER),
        entity("Torso", [comp("BoxCollider", {"size": vec(0.56, 0.7, 0.32)}),
                         comp("BodyPartDamage", {"damageMultiplier": 1})],
               position=(0, 1.22, 0), layer=LAYER_SOLDIER),
        entity("Legs", [comp("BoxCollider", {"size": vec(0.46, 0.86, 0.28)}),
                        comp("BodyPartDamage", {"damageMultiplier": 0.6})],
               position=(0, 0.44, 0), layer=LAYER_SOLDIER),
    ]
    return {"prefab": entity("Soldier", comps, children=parts, tag=ENEMY_TAG, layer=LAYER_SOLDIER)}


def reinforcement_prefab():
    """What a spawner sends: the same soldier, marked as spawned so its own enable leaves the
    start-up to the spawner, and not counted: a level is won on the soldiers it starts with."""
    return {"prefab": {"prefab": SOLDIER_PREFAB, "name": "Reinforcement", "tag": "Untagged",
                       "overrides": {"": {"AI": {"spawned": True}}}}}


# ---- pickups and the door ---------------------------------------------------------------

PICKUPS = {
    "Cash": ("prefabs/pickups/cash.json", "Cash Bundle", 0.5),
    "Health": ("prefabs/pickups/health.json", "Med Kit", 0.5),
    "AmmoCheck": ("prefabs/pickups/ammo.json", "Ammo Crate", 0.7),
}


def pickup_prefab(tag):
    _, name, radius = PICKUPS[tag]
    return {"prefab": entity(name, [comp("SphereCollider", {"radius": radius, "isTrigger": True}),
                                    comp("TriggerSound", {"clip": PICKUP_SOUNDS[tag]})],
                             tag=tag, layer=LAYER_IGNORE_RAYCAST)}


DOOR_PREFAB = "prefabs/door.json"


def door_prefab():
    """A sliding door and the sensor in front of it: the player in the sensor opens it."""
    table = state_table({"Open": "bool"},
                        [{"name": "closed", "length": 1.0, "loop": True}, {"name": "open", "length": 1.0, "loop": True}],
                        [{"from": "closed", "to": "open", "when": [{"param": "Open", "is": True}]},
                         {"from": "open", "to": "closed", "when": [{"param": "Open", "is": False}]}],
                        default="closed")
    leaf = entity("Leaf", [comp("Animator", {"controller": table})], tag="Usable", layer=LAYER_COVER,
                  position=(0, 1.1, 0))
    sensor = entity("Sensor", [comp("BoxCollider", {"size": vec(3, 2.2, 3), "isTrigger": True}),
                               comp("DoorOpener", {"door": "Leaf"}),
                               comp("PlayerCheckScript", {"door": "Leaf"}),
                               comp("TriggerSound", {"clip": "door_sensor_beep", "volume": 0.6})],
                    position=(0, 1.1, 0), layer=LAYER_IGNORE_RAYCAST)
    return {"prefab": entity("Door", children=[leaf, sensor])}


# ---- the ad manager --------------------------------------------------------------------

AD_MANAGER_PREFAB = "prefabs/ad_manager.json"


def ad_manager_prefab():
    """The ad manager keeps its entity across scene loads, so the consent flow rides on it:
    a consent platform that answers late, or a user who reads the form for long, still
    reaches it after the splash scene is gone."""
    return {"prefab": entity("ADManager", [comp("ADManager", {
        "gameID": "5538713",
        "bannerPlacement": "Banner_Android",
        "interstitialPlacement": "Interstitial_Android",
        "rewardedVideoPlacement": "Rewarded_Android",
        "TestADS": True,
    }), comp("GDPRScript")])}
