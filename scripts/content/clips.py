"""The game's audio clips: each one's name, its file under content/ and its group (music or
effects, which the Settings panel turns up and down apart). gen_audio.py makes the files;
the clip list in content/clips.json names them, and the game reads each length from its
file."""

# The grounds of the four places; each has its own four footsteps.
GROUNDS = ["grass", "sand", "planks", "concrete"]
MISSION_MUSIC = ["music_training_ground", "music_desert_outpost", "music_harbour_docks", "music_city_ruins"]
TAUNTS = ["taunt_come_out", "taunt_got_you", "taunt_keep_moving", "taunt_no_escape"]
ALERTS = ["alert_contact", "alert_over_there", "alert_intruder"]
WEAPON_KEYS = ["hornet", "viper", "jackal", "cobra", "raptor", "titan"]
PICKUP_SOUNDS = {"Cash": "pickup_cash", "Health": "pickup_health", "AmmoCheck": "pickup_ammo"}


def footsteps(ground):
    return ["footstep_%s_%d" % (ground, i + 1) for i in range(4)]


MUSIC = ["music_menu"] + MISSION_MUSIC + ["music_cutscene"]
VOICES = (["lets_go", "player_pain", "player_die", "voice_stay_1", "voice_stay_2", "voice_follow_1",
           "voice_follow_2", "voice_move_1", "voice_move_2", "voice_joke_1", "voice_joke_2"] + TAUNTS + ALERTS)
EFFECTS = (["intro_sting", "button_click", "headshot_ding", "npc_rifle_fire", "npc_rifle_reload",
            "bullet_impact", "door_sensor_beep", "heli_rotor", "drone_hum", "weapon_empty_click"] +
           list(PICKUP_SOUNDS.values()) + [f for g in GROUNDS for f in footsteps(g)] +
           [w + "_" + k for w in ("weapon_" + key for key in WEAPON_KEYS) for k in ("fire", "reload")])
# Clicks and beeps are too short for the codec to pay off; they stay plain WAV.
WAV = {"button_click", "weapon_empty_click", "door_sensor_beep"}


def group(name):
    return "music" if name in MUSIC else "effects"


def file_of(name):
    return "audio/%s.%s" % (name, "wav" if name in WAV else "ogg")


def all_clips():
    return MUSIC + VOICES + EFFECTS


def clip_list():
    return {"clips": [{"name": n, "file": file_of(n), "group": group(n)} for n in all_clips()]}
