"""The five scenes of the build list: two splash scenes, the menu with its shop, the
gameplay scene "Obstacle Course Test" and the cutscene."""

from content_common import (BUTTON, LAYER_COVER, LAYER_DEFAULT, LAYER_PLAYER, LAYER_PROPS, LAYER_UI, OPAQUE, PRIMARY,
                            PURCHASE, audio, binding, button, canvas, comp, entity, full_screen, instance, label,
                            panel, rect, state_table, vec)
from environments import env_prefab_path
from levels import LEVEL_COUNT, level_name, level_prefab_path
from prefabs import AD_MANAGER_PREFAB, MISSION_MUSIC, WEAPONS, weapon_features

GAMEPLAY_SCENE = "Obstacle Course Test"
BUILD_LIST = [
    ("Splash", "scenes/splash.json"),
    ("Loading Ads", "scenes/loading_ads.json"),
    ("Menu", "scenes/menu.json"),
    (GAMEPLAY_SCENE, "scenes/obstacle_course_test.json"),
    ("Cutscene", "scenes/cutscene.json"),
]

WHITE = (1, 1, 1, 1)
GOLD = (1, 0.84, 0.2, 1)


def splash_scene():
    return {"entities": [
        instance(AD_MANAGER_PREFAB, name="ADManager"),
        entity("Splash", [comp("Loadings1")]),
        canvas([label("Title", "SKIRMISH", font=64, size=(600, 90), colour=GOLD),
                label("Subtitle", "forty missions, four fronts", offset=(0, 70), font=24)]),
    ]}


def loading_ads_scene():
    return {"entities": [
        entity("Loading Ads", [comp("LoadingAdsScript")]),
        entity("Intro", [comp("AudioSource", {"playOnAwake": False}),
                         comp("LetStart", {"ss": "Intro", "so": "intro_sting"})]),
        canvas([label("Loading", "Loading...", font=32, size=(400, 60)),
                entity("Bar", [comp("UiRect", {"anchor": vec(0.5, 0.6), "size": vec(500, 16)}),
                               comp("Image", {"sprite": "loading_bar", "color": vec(*GOLD), "fillAmount": 0.3})])]),
    ]}


def hud_image(name, sprite, anchor, offset, size, colour=WHITE):
    return entity(name, [rect(anchor=anchor, size=size, offset=offset),
                         comp("Image", {"sprite": sprite, "color": vec(*colour)})], layer=LAYER_UI)


HUD_PLATE = (0.05, 0.07, 0.1, 0.72)
HUD_DIM = (0.78, 0.82, 0.88, 1)


# ---- the menu ---------------------------------------------------------------------------

MODE_NAMES = ["Training Ground", "Desert Outpost", "Harbour Docks", "City Ruins"]
LEVEL_PANELS = ["Level_Selection", "Level_Selection1", "Level_Selection2", "Level_Selection3"]
DAILY_REWARDS = [("Coins", 50), ("Coins", 75), ("Coins", 100), ("Coins", 150), ("Coins", 200), ("Coins", 300),
                 ("Coins", 500)]


def menu_call(key):
    return binding("Menu Manager", "Menu", "Menu_Function", arg=key)


def share_call(method, key=None):
    return binding("Share And Rate", "ShareAndRate", method, arg=key)


def grid(i, cols, dx, dy, top):
    return ((i % cols - (cols - 1) / 2) * dx, top + (i // cols) * dy)


# The banners a screen can show (the ad moments, the menu's and splash's own calls) sit
# in the screen's corners: a small one is 320 x 50, a large one 300 x 250, both in the
# UI's units. At 4:3 the screen is 960 units wide, so between the two small top banners
# only the middle 320 units are free. Labels and buttons keep clear of them on every
# screen (a content test checks it at 16:9 and 4:3).
BELOW_TOP_BANNERS = 80  # the centre of a row just under the small top banners


def calendar_panel():
    """Seven days with their amount and picture, marks for the days claimed and today's,
    a line that says what waits or when the next one comes, and Claim and Close."""
    def tile(d):
        return panel("Day %d" % d, [
            entity("Today", [rect(size=(128, 166)), comp("Image", {"sprite": "frame", "color": vec(*GOLD)})],
                   active=False, layer=LAYER_UI),
            label("Day", "Day %d" % d, offset=(0, -56), size=(110, 28), font=18),
            entity("Picture", [rect(size=(52, 52), offset=(0, -8)), comp("Image", {"sprite": "coins",
                                                                                   "color": vec(*GOLD)})],
                   layer=LAYER_UI),
            label("Amount", "", offset=(0, 44), size=(110, 28), font=17, colour=GOLD),
            entity("Claimed", [rect(size=(120, 158)), comp("Image", {"sprite": "panel",
                                                                     "color": vec(0.02, 0.03, 0.04, 0.72)}),
                               comp("Text", {"text": "CLAIMED", "fontSize": 18, "color": vec(0.55, 0.9, 0.55, 1)})],
                   active=False, layer=LAYER_UI),
        ], size=(120, 158), offset=((d - 4) * 128, -60), colour=(0.12, 0.15, 0.2, 1))
    tiles = [tile(d + 1) for d in range(len(DAILY_REWARDS))]
    reward = panel("Reward", [entity("Picture", [rect(size=(64, 64), offset=(-190, 0)),
                                                 comp("Image", {"sprite": "coins", "color": vec(*GOLD)})],
                                     layer=LAYER_UI),
                              label("Message", "", offset=(40, 0), size=(380, 40), font=26, colour=GOLD)],
                   active=False, offset=(0, 150), size=(520, 96), colour=(0.14, 0.17, 0.22, 1))
    rewards = [{"unit": unit, "amount": amount, "picture": "coins_%d" % (d + 1)}
               for d, (unit, amount) in enumerate(DAILY_REWARDS)]
    calendar_call = lambda key: binding("Canvas/DailyCoins", "DailyCoinsCalendar", "Calendar_Function", arg=key)  # noqa: E731
    return panel("DailyCoins", [label("Title", "DAILY REWARD", offset=(0, -230), font=36, size=(500, 50))] + tiles + [
        label("Status", "", offset=(0, 60), size=(640, 36), font=22),
        reward,
        button("Claim", "CLAIM", calendar_call("Claim"), offset=(-130, 255), colour=PRIMARY),
        button("Close", "CLOSE", calendar_call("Close"), offset=(130, 255), back=True),
    ], components=[comp("DailyCoinsCalendar", {
        "rewards": rewards, "rewardPanel": "Canvas/DailyCoins/Reward",
        "rewardImage": "Canvas/DailyCoins/Reward/Picture", "rewardText": "Canvas/DailyCoins/Reward/Message",
        "dayTiles": ["Canvas/DailyCoins/Day %d" % (d + 1) for d in range(len(DAILY_REWARDS))],
        "status": "Canvas/DailyCoins/Status", "BTS": "Audio/Click"})], active=False, colour=OPAQUE)


def quality_call(key):
    return binding("Canvas/SettingPanal", "QualityOptions", "Quality_Function", arg=key)


def quality_buttons(y):
    """Shadows and the 3D view's resolution; QualityOptions writes their captions."""
    return [button("Shadows", "SHADOWS: ON", quality_call("Shadows"), offset=(-135, y), size=(250, 56)),
            button("Resolution", "RESOLUTION: 100%", quality_call("Resolution"), offset=(135, y), size=(250, 56))]


def quality_options():
    return comp("QualityOptions", {"shadowsText": "Canvas/SettingPanal/Shadows",
                                   "resolutionText": "Canvas/SettingPanal/Resolution", "BTS": "Audio/Click"})


def level_button(n, offset, panel_name):
    """A level button; LevelUnlocked dims it and shows the lock while the level is locked."""
    lock = entity("Lock", [rect(anchor=(1, 0), size=(30, 36), offset=(-20, 22)),
                           comp("Image", {"sprite": "lock", "color": vec(0.85, 0.85, 0.9, 1)})],
                  active=False, layer=LAYER_UI)
    return button(str(n), str(n), binding("Menu Manager", "Menu", "Level_Selection_Fun", arg_self=True),
                  offset=offset, size=(120, 110), font=36,
                  extra=[comp("LevelUnlocked", {"lockMark": "Canvas/%s/%d/Lock" % (panel_name, n)})],
                  children=[lock])


def menu_scene():
    main_buttons = [("Play", "PLAY"), ("Shop", "WEAPON SHOP"), ("Sett", "SETTINGS"), ("Coin", "DAILY REWARD"),
                    ("Tal", "TALENTS"), ("Free", "FREE CASH"), ("Exit", "EXIT")]
    links = [("privacy", "Privacy"), ("rate", "Rate"), ("more", "More Games"), ("Zombie", "Zombie Siege"),
             ("Sniper", "Sniper Ridge")]
    menu_panel = panel("Menu_Panel", [label("Title", "SKIRMISH", offset=(0, -250), font=56, size=(600, 80),
                                            colour=GOLD)] +
                       [button(key, caption, menu_call(key), offset=(0, -150 + 66 * i),
                               colour=PRIMARY if key == "Play" else BUTTON)
                        for i, (key, caption) in enumerate(main_buttons)] +
                       [button(key, caption, menu_call(key), anchor=(0.5, 1), offset=(-360 + 180 * i, -50),
                               size=(170, 44)) for i, (key, caption) in enumerate(links)] +
                       [button("Share", "Share", share_call("OnAndroidTextSharingClick"), anchor=(1, 0.5),
                               offset=(-110, -40), size=(170, 48)),
                        button("Rate Us", "Rate Us", share_call("RateUs"), anchor=(1, 0.5), offset=(-110, 20),
                               size=(170, 48))],
                       components=[comp("MenuAds")])

    modes = panel("Modes", [label("Title", "CHOOSE A FRONT", offset=(0, -250), font=40, size=(600, 60))] +
                  [button("M%d" % (m + 1), "%s  (levels %d-%d)" % (MODE_NAMES[m], 10 * m + 1, 10 * m + 10),
                          menu_call("M%d" % (m + 1)), offset=(0, -120 + 80 * m), size=(520, 64))
                   for m in range(4)] +
                  [button("Back", "BACK", menu_call("Mode_Back"), offset=(0, 250), back=True)], active=False)

    level_panels = []
    for m, pname in enumerate(LEVEL_PANELS):
        buttons = [level_button(10 * m + k + 1, grid(k, 5, 150, 140, -80), pname) for k in range(10)]
        level_panels.append(panel(pname, [label("Title", MODE_NAMES[m].upper(), offset=(0, -250), font=40,
                                                size=(600, 60))] + buttons +
                                  [button("Back", "BACK", menu_call("LevelBack"), offset=(0, 250), back=True)],
                                  active=False))

    guns, sheets = [], []
    for w in WEAPONS:
        guns.append(entity(w["display"], [comp("UiRect", {"anchor": vec(0.35, 0.42), "size": vec(360, 170)}),
                                          comp("Image", {"sprite": "weapon_" + w["display"].lower()})],
                           children=[label("Name", w["display"], anchor=(0.5, 1), offset=(0, 30), size=(300, 44),
                                           font=34, colour=GOLD)],
                           active=False, layer=LAYER_UI))
        lines = [label("Line %d" % (i + 1), text, offset=(0, -60 + 34 * i), size=(280, 30), font=20)
                 for i, text in enumerate(weapon_features(w))]
        sheets.append(panel(w["display"] + " Features", lines, active=False, anchor=(0.7, 0.45), size=(300, 220),
                            colour=(0.1, 0.12, 0.16, 0.9)))
    shop = panel("GunSelection", [
        label("Title", "WEAPON SHOP", offset=(0, -265), font=40, size=(600, 60)),
        entity("Guns", children=guns), entity("Features", children=sheets),
        label("Price", "$0", anchor=(0.5, 0.72), font=30, colour=GOLD),
        button("Select", "SELECT", binding("Menu Manager", "Menu", "Selection1", arg="Select"), offset=(130, 250),
               colour=PRIMARY),
        button("Buy", "BUY", binding("Menu Manager", "Menu", "Selection1", arg="Buy"), offset=(-130, 250),
               colour=PURCHASE),
        button("Left", "<", binding("Menu Manager", "Menu", "CarSelFun", arg="Left"), anchor=(0.08, 0.45),
               size=(80, 80)),
        button("Right", ">", binding("Menu Manager", "Menu", "CarSelFun", arg="Right"), anchor=(0.92, 0.45),
               size=(80, 80)),
        button("Back", "BACK", menu_call("GunSelBack"), anchor=(0, 0), offset=(100, BELOW_TOP_BANNERS + 10),
               size=(160, 48), back=True),
        panel("BuyPanel", [label("Message", "Buy this weapon?")], active=False, size=(420, 200), colour=OPAQUE),
        panel("NoCash", [label("Message", "Not enough cash")], active=False, size=(420, 200), colour=OPAQUE),
    ], active=False)

    def volume_row(name, group, caption, y):
        """The label shows the volume; its buttons step it (VolumeSetting, in the prefs store)."""
        here = "Canvas/SettingPanal/" + name
        setting = comp("VolumeSetting", {"group": group, "caption": caption, "label": here, "click": "Audio/Click"})
        return [label(name, caption, offset=(0, y), size=(260, 44), font=24, extra=[setting]),
                button(name + " Softer", "-", binding(here, "VolumeSetting", "Softer"), offset=(-190, y), size=(64, 52)),
                button(name + " Louder", "+", binding(here, "VolumeSetting", "Louder"), offset=(190, y), size=(64, 52))]

    settings = panel("SettingPanal", [label("Title", "SETTINGS", offset=(0, -205), font=36)] +
                     volume_row("Music Volume", "music", "MUSIC", -130) +
                     volume_row("Effects Volume", "effects", "EFFECTS", -66) +
                     [button("Music Off", "MUSIC OFF", menu_call("Off"), offset=(-135, 2)),
                      button("Music On", "MUSIC ON", menu_call("On"), offset=(135, 2))] +
                     quality_buttons(70) +
                     [button("Back", "BACK", menu_call("Sett_Back"), offset=(0, 160), back=True)],
                     active=False, size=(600, 520), colour=OPAQUE, components=[quality_options()])

    daily = calendar_panel()

    talents = panel("Talent_Panal", [label("Title", "TALENTS", offset=(0, -100), font=36),
                                     label("Text", "Headshots pay 100 each. Aim high.", font=22, size=(500, 40)),
                                     button("Back", "BACK", menu_call("Tal_Back"), offset=(0, 100), back=True)],
                    active=False, size=(600, 320), colour=OPAQUE)
    free = panel("Free_Panal", [label("Title", "FREE CASH", offset=(0, -130), font=36),
                                label("Text", "Visit a page: 100 cash, five seconds later.", offset=(0, -80),
                                      size=(560, 36), font=20),
                                button("Facebook", "Facebook", share_call("LinkClicks", "FaceBook"), offset=(-170, -10),
                                       size=(160, 48)),
                                button("Twitter", "Twitter", share_call("LinkClicks", "Twitter"), offset=(0, -10),
                                       size=(160, 48)),
                                button("Youtube", "Youtube", share_call("LinkClicks", "Youtube"), offset=(170, -10),
                                       size=(160, 48)),
                                button("Watch Ad", "WATCH A VIDEO", share_call("LinkClicks", "WatchAds"),
                                       offset=(0, 60), colour=PRIMARY),
                                button("Back", "BACK", menu_call("Free_Back"), offset=(0, 130), back=True)],
                 active=False, size=(640, 380), colour=OPAQUE)
    notices = [
        panel("CashAssigned", [label("Message", "100 cash added!", colour=GOLD, offset=(0, -30)),
                               button("OK", "OK", share_call("BackPanalFinc"), offset=(0, 50), size=(140, 48),
                                      back=True)],
              active=False, size=(420, 200), colour=OPAQUE),
        panel("ConnectionProb", [label("Message", "No internet connection", offset=(0, -30)),
                                 button("OK", "OK", share_call("BackPanalFinc1"), offset=(0, 50), size=(140, 48),
                                        back=True)],
              active=False, size=(420, 200), colour=OPAQUE),
        # gone by itself after a moment and a half
        panel("AdsPanal", [label("Message", "Video not ready yet")], active=False, size=(420, 160), colour=OPAQUE),
    ]
    loading = panel("Loading", [label("Text", "Loading mission...", font=34, size=(500, 60)),
                                entity("Bar", [comp("UiRect", {"anchor": vec(0.5, 0.62), "size": vec(520, 18)}),
                                               comp("Image", {"sprite": "loading_bar", "color": vec(*GOLD)})])],
                    active=False, components=[comp("OnLoading")], colour=(0, 0, 0, 0.6))
    top = entity("Top Bar", [full_screen()],
                 children=[hud_image("Cash Plate", "hud_plate", (1, 0), (-110, BELOW_TOP_BANNERS), (180, 44), HUD_PLATE),
                           hud_image("Coin", "coins", (1, 0), (-178, BELOW_TOP_BANNERS), (30, 30), GOLD),
                           label("Cash", "0$", anchor=(1, 0), offset=(-100, BELOW_TOP_BANNERS), size=(140, 40),
                                 font=28, colour=GOLD)], layer=LAYER_UI)

    menu_fields = {
        "Menu_Panel": "Canvas/Menu_Panel", "GunSelection": "Canvas/GunSelection", "Loading": "Canvas/Loading",
        "Modes": "Canvas/Modes", "Level_Selection": "Canvas/Level_Selection",
        "Level_Selection1": "Canvas/Level_Selection1", "Level_Selection2": "Canvas/Level_Selection2",
        "Level_Selection3": "Canvas/Level_Selection3", "SettingPanal": "Canvas/SettingPanal",
        "DailyCoins": "Canvas/DailyCoins", "Talent_Panal": "Canvas/Talent_Panal", "Free_Panal": "Canvas/Free_Panal",
        "ctext": "Canvas/Top Bar/Cash", "SD": "Audio/Music", "BTS": "Audio/Click",
        "LevelsArray": ["Canvas/%s/%d" % (LEVEL_PANELS[(n - 1) // 10], n) for n in range(1, LEVEL_COUNT + 1)],
        "GunSel": ["Canvas/GunSelection/Guns/" + w["display"] for w in WEAPONS],
        "GunFeatures": ["Canvas/GunSelection/Features/%s Features" % w["display"] for w in WEAPONS],
        "GunSelButton": "Canvas/GunSelection/Select", "GunBuyButton": "Canvas/GunSelection/Buy",
        "LeftBt": "Canvas/GunSelection/Left", "RightBt": "Canvas/GunSelection/Right",
        "price": [w["price"] for w in WEAPONS], "price1": "Canvas/GunSelection/Price",
        "BuyPanel": "Canvas/GunSelection/BuyPanel", "NoCash": "Canvas/GunSelection/NoCash",
    }
    return {"entities": [
        entity("Audio", children=[audio("Music", "music_menu", loop=True, play_on_awake=True, volume=0.6),
                                  audio("Click", "button_click")]),
        canvas([menu_panel, modes] + level_panels + [shop, settings, daily, talents, free] + notices +
               [loading, top]),
        entity("Share And Rate", [comp("ShareAndRate", {"CashAssigned": "Canvas/CashAssigned",
                                                        "ConnectionProb": "Canvas/ConnectionProb",
                                                        "AdsPanal": "Canvas/AdsPanal"})]),
        entity("Menu Manager", [comp("Menu", menu_fields)]),
    ]}


# ---- the gameplay scene ---------------------------------------------------------------

RIG = "Camera Rig/Main Camera"
WEAPONS_PATH = RIG + "/Weapons"


def camera_state_table():
    return state_table({}, [{"name": "still", "length": 1.0, "loop": True}], [])


# The player and its camera rig are shipped prefabs, so that tests build the player the
# game has. The two stand side by side at the scene's root; the links between them (and to
# the HUD) are the scene's overrides, since a prefab reaches only its own entities.
PLAYER_PREFAB = "prefabs/player.json"
CAMERA_RIG_PREFAB = "prefabs/camera_rig.json"
PREFAB_WEAPONS = "Main Camera/Weapons"  # from the camera rig's root


def player_prefab():
    return {"prefab": entity("Player_FPS", [
        comp("CapsuleCollider", {"radius": 0.4, "height": 2}),
        comp("InputMapper"),
        comp("PlayerMotor", {"leanObj": "Lean Point",
                             "clipMask": (1 << LAYER_DEFAULT) | (1 << LAYER_COVER) | (1 << LAYER_PROPS)}),
        comp("GamePlayerController", {"cash_bonus": 25, "dieSound": "player_die", "painSound": "player_pain"}),
        comp("IronSights"),
        comp("PlayerBody", {"bodyModel": "Body"}),
        comp("WorldRecenter", {"threshold": 1000}),
        comp("AudioSource", {"playOnAwake": False}),
    ], children=[entity("Lean Point", position=(0, 0.6, 0)), entity("Body", active=False, position=(0, -1, 0))],
        tag="Player", layer=LAYER_PLAYER, position=(0, 1, 0))}


def camera_rig_prefab():
    weapons = entity("Weapons", [comp("GunSway"), comp("GameWeaponInventory", {
        "weaponOrder": [PREFAB_WEAPONS + "/" + w["display"] for w in WEAPONS]})],
        children=[instance(w["prefab"], name=w["display"]) for w in WEAPONS])
    camera = entity("Main Camera", [
        comp("Camera", {"fieldOfView": 60}),
        comp("Animator", {"controller": camera_state_table()}),
        comp("CameraControl", {"gun": PREFAB_WEAPONS, "offset": vec(0.45, 0.9),
                               "clipMask": (1 << LAYER_DEFAULT) | (1 << LAYER_COVER) | (1 << LAYER_PROPS)}),
    ], children=[weapons], tag="MainCamera")
    return {"prefab": entity("Camera Rig", [comp("MouseLook"), comp("CameraWeaponAnimator")], children=[camera],
                             position=(0, 1.8, 0))}


def player_rig():
    return [
        instance(PLAYER_PREFAB, overrides={"": {"GamePlayerController": {
            "weaponObj": WEAPONS_PATH, "Healthimage": "Canvas/HUD/Health Bar"}}}),
        instance(CAMERA_RIG_PREFAB, overrides={"Main Camera": {"CameraControl": {"playerObj": "Player_FPS"}}}),
    ]


def hud_label(name, text, anchor, offset=(0, 0), font=24, colour=WHITE, extra=None, size=(220, 36)):
    return label(name, text, anchor=anchor, offset=offset, size=size, font=font, colour=colour, extra=extra)


def game_call(key):
    return binding("Game Manager", "GameManager", "Game_Function", arg=key)


def result_panel(name, title, buttons, ads, title_colour=GOLD):
    """The win or fail panel: its ad moment puts banners in both top corners and a large one
    bottom right, so the rows and buttons stay in the band between them."""
    rows = [("Kills", "Kills"), ("Headshots", "Headshots"), ("Time Left", "Time"), ("Cash", "Cash"),
            ("Total", "Total")]
    children = [label("Title", title, offset=(0, -250), font=48, size=(600, 70), colour=title_colour),
                panel("Card", [], size=(540, 240), offset=(0, -82), colour=(0.1, 0.12, 0.16, 0.9))]
    for i, (caption, value) in enumerate(rows):
        children.append(label(caption + " Caption", caption, offset=(-120, -170 + 45 * i), size=(220, 40)))
        children.append(label(value, "0", offset=(120, -170 + 45 * i), size=(220, 40), colour=GOLD))
    children += [button(key, caption, game_call(key), offset=((i - (len(buttons) - 1) / 2) * 165, 70),
                        size=(150, 52), colour=PRIMARY if i == 0 else BUTTON)
                 for i, (key, caption) in enumerate(buttons)]
    return panel(name, children, active=False, components=[comp(ads)])


def gameplay_scene(places, plans):
    # The mission's banners take both top corners and the bottom-right one: cash and the
    # countdown sit just under the top ones, the enemies left between them, hit points
    # bottom left and the weapon with its ammunition bottom centre, clear of the large one.
    top = BELOW_TOP_BANNERS
    hud = entity("HUD", [full_screen(), comp("GamePlayAds"),
                         comp("HudReadout", {"inventory": WEAPONS_PATH, "player": "Player_FPS",
                                             "weaponName": "Canvas/HUD/Weapon", "magazine": "Canvas/HUD/Magazine",
                                             "reserve": "Canvas/HUD/Reserve", "health": "Canvas/HUD/Health"})],
                 children=[
        hud_image("Cash Plate", "hud_plate", (0, 0), (130, top + 18), (220, 72), HUD_PLATE),
        hud_image("Cash Icon", "coins", (0, 0), (46, top + 18), (34, 34), GOLD),
        hud_label("Cash", "Cash: 0", anchor=(0, 0), offset=(148, top), size=(170, 32), font=20,
                  extra=[comp("uiManager", {"text": "Canvas/HUD/Cash"})]),
        hud_label("Cash Amount", "  0", anchor=(0, 0), offset=(148, top + 34), size=(170, 30), font=22, colour=GOLD),
        hud_image("Enemies Plate", "hud_plate", (0.5, 0), (0, 32), (230, 44), HUD_PLATE),
        hud_image("Enemies Icon", "icon_enemy", (0.5, 0), (-88, 32), (26, 26), (1, 0.45, 0.35, 1)),
        hud_label("Enemies Caption", "ENEMIES LEFT", anchor=(0.5, 0), offset=(-12, 32), size=(118, 30), font=15,
                  colour=HUD_DIM),
        hud_label("Enemies", "0", anchor=(0.5, 0), offset=(72, 32), size=(50, 36), font=28, colour=GOLD),
        hud_image("Timer Plate", "hud_plate", (1, 0), (-165, top), (170, 44), HUD_PLATE),
        hud_image("Timer Icon", "icon_timer", (1, 0), (-228, top), (22, 22), HUD_DIM),
        hud_label("Timer", "0 0 : 0 0", anchor=(1, 0), offset=(-152, top), size=(130, 40), font=26),
        entity("Crosshair", [comp("UiRect", {"size": vec(32, 32)}), comp("Image", {"sprite": "crosshair"})]),
        hud_image("Health Plate", "hud_plate", (0, 1), (175, -40), (330, 48), HUD_PLATE),
        hud_image("Health Icon", "icon_health", (0, 1), (36, -40), (24, 24), (1, 0.3, 0.3, 1)),
        entity("Health Bar", [comp("UiRect", {"anchor": vec(0, 1), "offset": vec(155, -40), "size": vec(180, 16)}),
                              comp("Image", {"sprite": "health_bar", "color": vec(0.2, 0.85, 0.3, 1)})]),
        hud_label("Health", "100", anchor=(0, 1), offset=(290, -40), size=(66, 36), font=26),
        hud_image("Ammo Plate", "hud_plate", (0.5, 1), (40, -46), (260, 64), HUD_PLATE),
        hud_image("Ammo Icon", "icon_ammo", (0.5, 1), (-65, -46), (28, 28), GOLD),
        hud_label("Weapon", "WEAPON", anchor=(0.5, 1), offset=(-5, -46), size=(110, 26), font=17, colour=HUD_DIM),
        hud_label("Magazine", "0", anchor=(0.5, 1), offset=(85, -48), size=(56, 44), font=36),
        hud_label("Reserve", "/ 0", anchor=(0.5, 1), offset=(138, -43), size=(56, 28), font=18, colour=HUD_DIM),
        button("Pause", "II", game_call("Pause"), anchor=(1, 0), offset=(-40, top), size=(56, 56)),
    ], layer=LAYER_UI)
    pause = panel("Pause Panel", [label("Title", "PAUSED", offset=(0, -150), font=48, size=(500, 70))] +
                  [button(key, caption, game_call(key), offset=(0, -50 + 70 * i),
                          colour=PRIMARY if key == "Resume" else BUTTON)
                   for i, (key, caption) in enumerate([("Resume", "RESUME"), ("Restart", "RESTART"),
                                                       ("Menu", "MENU")])],
                  active=False, components=[comp("PauseAds")])
    promos = [("Bus", "Bus Rush"), ("Trolly", "Trolley Run")]
    win = result_panel("Win Panel", "MISSION COMPLETE",
                       [("Next", "NEXT"), ("Restart", "RESTART"), ("Menu", "MENU")] + promos, "CompleteAds")
    fail = result_panel("Failed Panel", "MISSION FAILED", [("Restart", "RESTART"), ("Menu", "MENU")] + promos,
                        "CompleteAds", title_colour=(1, 0.38, 0.3, 1))
    value = lambda panel_name, v: "Canvas/%s/%s" % (panel_name, v)  # noqa: E731

    level_refs = ["Levels/" + level_name(n) for n in range(1, LEVEL_COUNT + 1)]
    manager = {
        "Levels": level_refs,
        "paths": ["Paths/Path Set %d" % (i + 1) for i in range(3)],
        "env": ["Environments/" + p.name for p in places],
        "Player_FPS": "Player_FPS",
        "Pause_Panel": "Canvas/Pause Panel", "Win_Panel": "Canvas/Win Panel", "Failed_Panel": "Canvas/Failed Panel",
        "text": "Canvas/HUD/Cash Amount", "Enemy": "Canvas/HUD/Enemies",
        "HeadShot": value("Win Panel", "Headshots"), "kill": value("Win Panel", "Kills"),
        "Timer": value("Win Panel", "Time"), "Cash": value("Win Panel", "Cash"), "Total": value("Win Panel", "Total"),
        "kill1": value("Failed Panel", "Kills"), "HeadShot1": value("Failed Panel", "Headshots"),
        "Timer1": value("Failed Panel", "Time"), "Cash1": value("Failed Panel", "Cash"),
        "Total1": value("Failed Panel", "Total"),
        "tim": "Canvas/HUD/Timer",
        "LetsGo": "Audio/Lets Go", "Sound": "Audio/Music", "Headsh": "Audio/Headshot",
        "KillCount": [p.counted for p in plans],
        "min": [p.minutes for p in plans], "sec": [p.seconds for p in plans],
        "SS": MISSION_MUSIC,
    }
    paths = entity("Paths", children=[
        entity("Path Set %d" % (i + 1), children=[
            entity("Convoy Route %d" % (m + 1), [comp("WaypointGroup")], children=[
                entity("WP%d" % (j + 1), position=(x, 0, z))
                for j, (x, z) in enumerate(convoy_route(p, i))]) for m, p in enumerate(places)],
            active=False) for i in range(3)])
    return {"entities": player_rig() + [
        entity("NPC Manager", [comp("NpcRegistry")]),
        entity("Environments", children=[instance(env_prefab_path(p), name=p.name, active=False) for p in places]),
        paths,
        entity("Levels", children=[instance(level_prefab_path(n), name=level_name(n), active=False)
                                   for n in range(1, LEVEL_COUNT + 1)]),
        entity("Audio", children=[audio("Music", None, loop=True, volume=0.5), audio("Lets Go", "lets_go"),
                                  audio("Headshot", "headshot_ding")]),
        canvas([hud, pause, win, fail]),
        entity("Game Manager", [comp("GameManager", manager)]),
    ]}


def convoy_route(place, i):
    """A lap just inside the perimeter walls: the route the convoys of each path set drive."""
    d = place.half - 6 - 2 * i
    return [(-d, -d), (d, -d), (d, d), (-d, d)]


def cutscene_scene():
    # each shot frames its aircraft from the camera above the field
    def shot(name, clip, pos, size, yaw):
        return entity(name, [comp("AudioSource", {"clip": clip, "loop": True, "playOnAwake": True, "spatialBlend": 1}),
                             comp("BoxCollider", {"size": vec(*size)})], position=pos, rotation=(0, yaw, 0),
                      active=False)
    return {"entities": [
        entity("Cutscene Camera", [comp("Camera", {"fieldOfView": 50})], tag="MainCamera", position=(0, 12, -30),
               rotation=(15, 0, 0)),
        entity("Shots", children=[shot("Heli 1", "heli_rotor", (-2, 8, -6), (3, 3, 12), 70),
                                  shot("Heli 2", "heli_rotor", (3, 9.5, -9), (3, 3, 12), -130),
                                  shot("Drone", "drone_hum", (0, 10.3, -24), (1, 0.3, 1), 25)]),
        entity("Music", [comp("AudioSource", {"clip": "music_cutscene", "playOnAwake": True})]),
        entity("Cutscene Director", [comp("GameManager1", {"Heli1": "Shots/Heli 1", "Heli2": "Shots/Heli 2",
                                                           "Drone": "Shots/Drone"})]),
    ]}
