"""The game's models: the soldier with its animations, the six weapons, the pickups, the
door, the cutscene's helicopter and drone.

Units are metres in the engine's frame: x right, y up, z forward (a model faces +z).
Colours are written linear; `rgb` takes the sRGB hex a painter would pick. Materials
are named for the procedural texture the game lays over them (see MATERIALS); "uniform"
is tinted by the soldier's faction at draw time.

Named nodes the game looks for:
  soldier: Hips, Spine, Head, UpperArm.L/R, ForeArm.L/R, Thigh.L/R, Shin.L/R, and
           "Weapon", the empty the carried weapon hangs from (grip at its origin);
  weapons: Magazine (moved in a reload), Muzzle (flash and tracers leave here),
           Sight (the eye's place when aiming);
  door:    Leaf (slides open along x);
  helicopter and drone: Rotor*, turned by the game.
"""

import math

from gltf_writer import Clip, Mesh, Node, q_euler, q_rotate

# (metallic, roughness) per material; the name picks the texture
MATERIALS = {
    "uniform": (0.0, 0.9), "gear": (0.0, 0.85), "skin": (0.0, 0.6), "rubber": (0.0, 0.95),
    "metal": (0.9, 0.4), "gunmetal": (0.8, 0.35), "polymer": (0.0, 0.55), "wood": (0.0, 0.7),
    "glass": (0.2, 0.1), "paint": (0.3, 0.5), "paper": (0.0, 0.9), "fabric": (0.0, 0.95),
    "plastic": (0.0, 0.45), "brass": (1.0, 0.3), "planks": (0.0, 0.8),
}


def rgb(hexcode, scale=1.0):
    """An sRGB colour as the linear value the shader lights."""
    out = []
    for shift in (16, 8, 0):
        c = ((hexcode >> shift) & 0xFF) / 255.0
        lin = c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
        out.append(round(lin * scale, 5))
    return tuple(out)


SKIN = rgb(0xC08A68)
BOOT = rgb(0x2A2622)
GLOVE = rgb(0x3A3630)
STRAP = rgb(0x5A5448)
WHITE = (1.0, 1.0, 1.0)
SHIRT = (0.9, 0.9, 0.9)
TROUSERS = (0.75, 0.75, 0.75)
VEST = rgb(0x4E5040)   # plate carrier and pouches: the same drab on both sides
POUCH = rgb(0x3E4034)


# ---- the soldier --------------------------------------------------------------------------

HIP_HEIGHT = 0.96
THIGH = 0.44
SHIN = 0.44
UPPER_ARM = 0.29
FOREARM = 0.27


def soldier():
    hips = Mesh()
    hips.box("uniform", (0, -0.02, 0), (0.36, 0.2, 0.23), TROUSERS)
    hips.box("gear", (0, 0.07, 0), (0.38, 0.06, 0.25), POUCH)  # the belt
    hips.box("gear", (0.2, -0.02, 0.02), (0.05, 0.14, 0.12), POUCH)  # a holster

    spine = Mesh()
    spine.box("uniform", (0, 0.26, 0), (0.4, 0.5, 0.23), SHIRT, taper=0.95)
    spine.box("gear", (0, 0.26, 0.005), (0.43, 0.36, 0.28), VEST)
    for x in (-0.12, 0, 0.12):  # magazine pouches across the front
        spine.box("gear", (x, 0.17, 0.16), (0.1, 0.14, 0.05), POUCH)
    spine.box("gear", (0, 0.3, -0.19), (0.3, 0.38, 0.12), POUCH, taper=0.9)  # a small pack
    spine.box("gear", (-0.14, 0.38, 0.15), (0.06, 0.08, 0.03), STRAP)  # the radio
    spine.cylinder("skin", (0, 0.5, 0), (0, 0.58, 0), 0.06, SKIN, segments=10)  # the neck
    spine.box("uniform", (0, 0.5, 0), (0.3, 0.06, 0.2), SHIRT)  # collar

    head = Mesh()
    head.sphere("skin", (0, 0.11, 0.01), (0.1, 0.125, 0.11), SKIN)
    head.box("skin", (0, 0.1, 0.115), (0.03, 0.05, 0.04), SKIN)  # nose
    head.box("rubber", (0, 0.135, 0.1), (0.17, 0.045, 0.04), rgb(0x202020))  # goggles band
    for x in (-0.045, 0.045):
        head.box("glass", (x, 0.135, 0.118), (0.06, 0.035, 0.015), rgb(0x4A6A80))
    head.sphere("uniform", (0, 0.15, 0.0), (0.135, 0.115, 0.145), TROUSERS, top_only=True)  # helmet, in the side's colour
    head.cylinder("uniform", (0, 0.15, 0), (0, 0.165, 0), 0.145, TROUSERS, segments=16)  # helmet rim
    head.box("rubber", (0, 0.04, 0.02), (0.18, 0.02, 0.14), STRAP)  # chin strap

    def upper_arm():
        m = Mesh()
        m.cylinder("uniform", (0, 0, 0), (0, -UPPER_ARM, 0), 0.066, SHIRT, radius1=0.056, segments=10)
        m.sphere("uniform", (0, 0, 0), (0.07, 0.07, 0.07), SHIRT, segments=10, rings=6)
        m.box("gear", (0, -0.1, 0), (0.13, 0.06, 0.13), POUCH)  # arm band
        return m

    def forearm():
        m = Mesh()
        m.cylinder("uniform", (0, 0, 0), (0, -FOREARM, 0), 0.05, SHIRT, radius1=0.042, segments=10)
        m.box("rubber", (0, -FOREARM - 0.04, 0.01), (0.07, 0.09, 0.09), GLOVE)  # hand
        return m

    def thigh():
        m = Mesh()
        m.cylinder("uniform", (0, 0, 0), (0, -THIGH, 0), 0.098, TROUSERS, radius1=0.072, segments=10)
        m.box("gear", (0.06, -0.2, 0.0), (0.05, 0.14, 0.14), POUCH)  # cargo pocket
        return m

    def shin():
        m = Mesh()
        m.cylinder("uniform", (0, 0, 0), (0, -SHIN + 0.08, 0), 0.072, TROUSERS, radius1=0.058, segments=10)
        m.box("rubber", (0, 0.0, 0.05), (0.13, 0.12, 0.06), rgb(0x34322C))  # knee pad
        m.box("rubber", (0, -SHIN + 0.06, 0.04), (0.12, 0.12, 0.27), BOOT)  # boot
        return m

    def arm(side):
        x = 0.25 * side
        return Node("UpperArm." + ("R" if side > 0 else "L"), (x, 0.45, 0), mesh=upper_arm(), children=[
            Node("ForeArm." + ("R" if side > 0 else "L"), (0, -UPPER_ARM, 0), mesh=forearm())])

    def leg(side):
        return Node("Thigh." + ("R" if side > 0 else "L"), (0.11 * side, -0.06, 0), mesh=thigh(), children=[
            Node("Shin." + ("R" if side > 0 else "L"), (0, -THIGH, 0), mesh=shin())])

    weapon = Node("Weapon", (0.1, 0.2, 0.3))
    spine_node = Node("Spine", (0, 0.08, 0), mesh=spine, children=[
        Node("Head", (0, 0.56, 0.01), mesh=head), arm(-1), arm(1), weapon])
    root = Node("Soldier", children=[Node("Hips", (0, HIP_HEIGHT, 0), mesh=hips, children=[spine_node, leg(-1), leg(1)])])
    return root, soldier_clips()


# Poses: node -> Euler angles (x pitch, y yaw, z roll) in degrees, or a quaternion;
# "Hips@" and "Weapon@" are translations, offsets from where the part rests. Positive x
# turns a hanging limb backward, negative lifts it forward.
#
# The arms hold the rifle by reaching for it: each pose places the rifle in the chest's
# frame and the hands are put on its grip and fore grip (two-bone reach, the elbows
# bending down and out).

SHOULDERS = {"L": (-0.25, 0.45, 0.0), "R": (0.25, 0.45, 0.0)}
ELBOWS = {"L": (-0.7, -1.0, -0.15), "R": (0.6, -1.0, -0.35)}  # which way each elbow points
HAND = FOREARM + 0.04  # elbow to the middle of the glove


def _v_sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def _v_len(a):
    return math.sqrt(a[0] ** 2 + a[1] ** 2 + a[2] ** 2)


def _v_unit(a):
    n = _v_len(a)
    return (a[0] / n, a[1] / n, a[2] / n)


def _arc(a, b):
    """The shortest turn taking unit vector a onto unit vector b."""
    d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2]
    if d < -0.9999:
        return (1.0, 0.0, 0.0, 0.0)
    c = (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])
    q = (c[0], c[1], c[2], 1 + d)
    n = math.sqrt(sum(x * x for x in q))
    return tuple(x / n for x in q)


def _reach(side, target):
    """Upper arm and forearm turns that put the hand of one side on `target` (chest frame)."""
    shoulder = SHOULDERS[side]
    d = _v_sub(target, shoulder)
    dist = min(max(_v_len(d), 0.05), (UPPER_ARM + HAND) * 0.995)
    to = _v_unit(d)
    cos_a = (UPPER_ARM ** 2 + dist ** 2 - HAND ** 2) / (2 * UPPER_ARM * dist)
    a = math.acos(max(-1.0, min(1.0, cos_a)))
    pole = ELBOWS[side]
    k = sum(p * t for p, t in zip(pole, to))
    bend = _v_unit(tuple(p - t * k for p, t in zip(pole, to)))
    upper = tuple(t * math.cos(a) + b * math.sin(a) for t, b in zip(to, bend))
    elbow = tuple(sh + u * UPPER_ARM for sh, u in zip(shoulder, upper))
    fore = _v_unit(_v_sub(tuple(shoulder[i] + d[i] * dist / _v_len(d) for i in range(3)), elbow))
    q_upper = _arc((0.0, -1.0, 0.0), upper)
    inverse = (-q_upper[0], -q_upper[1], -q_upper[2], q_upper[3])
    q_fore = _arc((0.0, -1.0, 0.0), q_rotate(inverse, fore))
    return {"UpperArm." + side: q_upper, "ForeArm." + side: q_fore}


def hold(at, angles, left=(0.0, 0.01, 0.22), left_hand=None, extra=None):
    """The rifle's grip at `at` (chest frame) turned by `angles`, the right hand on the grip
    and the left on the fore grip (or at `left_hand`, chest frame)."""
    q = q_euler(*angles)
    fore = left_hand or tuple(a + r for a, r in zip(at, q_rotate(q, left)))
    pose = {"Weapon": q, "Weapon@": _v_sub(at, WEAPON_REST)}
    pose.update(_reach("R", at))
    pose.update(_reach("L", fore))
    pose.update(extra or {})
    return pose


WEAPON_REST = (0.1, 0.2, 0.3)
CARRY = hold((0.1, 0.24, 0.22), (22, -32, 8))  # low ready: across the chest, muzzle down
AIM = hold((0.06, 0.55, 0.24), (0, -3, 0), extra={"Spine": (0, 8, 0), "Head": (8, -8, 0)})  # sights at the eye


def _pose(*layers):
    out = {}
    for layer in layers:
        out.update(layer)
    return out


def _clip(name, keys, extras=None):
    """A clip from (time, pose) keys; every node named in any pose is keyed at every time."""
    clip = Clip(name, extras)
    names = sorted({n for _, pose in keys for n in pose})
    for n in names:
        track = []
        for t, pose in keys:
            v = pose.get(n)
            if n.endswith("@"):
                base = (0, HIP_HEIGHT, 0) if n == "Hips@" else WEAPON_REST
                off = v if v is not None else (0, 0, 0)
                track.append((t, (base[0] + off[0], base[1] + off[1], base[2] + off[2])))
            elif v is not None and len(v) == 4:
                track.append((t, v))
            else:
                track.append((t, q_euler(*(v if v is not None else (0, 0, 0)))))
        (clip.translations if n.endswith("@") else clip.rotations)[n.rstrip("@")] = track
    return clip


def _gait(name, length, swing, knee, lift, lean, arm_swing, carry, speed):
    """A walking or running cycle: legs in opposite phase, a dip at each footfall."""
    keys = []
    steps = 8
    for i in range(steps + 1):
        t = length * i / steps
        a = 2 * math.pi * i / steps
        s = math.sin(a)
        c = math.cos(a)
        pose = dict(carry)
        pose["Hips@"] = (0, -lift * (1 - abs(c)) * 0.5 - lift * 0.3, 0)
        pose["Hips"] = (0, 6 * s, 0)
        pose["Spine"] = (lean, -8 * s, 0)
        pose["Thigh.L"] = (-swing * s, 0, 0)
        pose["Thigh.R"] = (swing * s, 0, 0)
        pose["Shin.L"] = (knee * max(0.0, -c) + 8, 0, 0)
        pose["Shin.R"] = (knee * max(0.0, c) + 8, 0, 0)
        keys.append((t, pose))
    return _clip(name, keys, {"speed": speed, "loop": True})


def soldier_clips():
    idle = _clip("idle", [(0.0, _pose(CARRY, {"Spine": (0, 0, 0)})), (1.0, _pose(CARRY, {"Spine": (2, 2, 0), "Head": (-3, 4, 0)})),
                          (2.0, _pose(CARRY, {"Spine": (0, 0, 0)}))], {"loop": True})
    walk = _gait("walk", 1.1, 24, 40, 0.03, 4, 0, CARRY, 1.3)
    run = _gait("run", 0.66, 48, 85, 0.08, 14, 0, CARRY, 5.0)
    crouch_base = {"Hips@": (0, -0.34, 0), "Hips": (0, 0, 0), "Spine": (18, 0, 0), "Head": (-14, 0, 0),
                   "Thigh.L": (-75, 0, -6), "Thigh.R": (-40, 0, 6), "Shin.L": (85, 0, 0), "Shin.R": (115, 0, 0)}
    crouch = _clip("crouch", [(0.0, _pose(CARRY, crouch_base)),
                              (0.6, _pose(CARRY, crouch_base, {"Thigh.L": (-60, 0, -6), "Thigh.R": (-55, 0, 6),
                                                               "Hips@": (0, -0.32, 0)})),
                              (1.2, _pose(CARRY, crouch_base))], {"loop": True, "speed": 1.5})
    aim = _clip("aim", [(0.0, AIM), (1.0, _pose(AIM, {"Spine": (1, 9, 0)}))], {"upper": True, "loop": True})
    kick = hold((0.07, 0.57, 0.19), (-9, -3, 0), extra={"Spine": (-5, 8, 0), "Head": (4, -8, 0)})
    shoot = _clip("shoot", [(0.0, AIM), (0.05, kick), (0.2, AIM)], {"upper": True})
    low_at, low_turn, head_down = (0.06, 0.32, 0.26), (28, -35, 30), {"Head": (25, -12, 0)}
    reload_low = hold(low_at, low_turn, left=(0.0, -0.12, 0.14), extra=head_down)        # hand on the magazine
    reload_pull = hold(low_at, low_turn, left_hand=(-0.12, 0.1, 0.2), extra=head_down)   # the old one out, to a pouch
    reload_seat = hold(low_at, low_turn, left=(0.0, -0.08, 0.14), extra=head_down)       # a new one pushed home
    reload = _clip("reload", [(0.0, AIM), (0.25, reload_low), (0.55, reload_pull), (0.95, reload_seat),
                              (1.2, reload_low), (1.5, CARRY)], {"upper": True})
    flinch = {"Spine": (-16, -12, 6), "Head": (-20, 10, 0), "Hips@": (0, -0.03, -0.05)}
    hit = _clip("hit", [(0.0, _pose(CARRY)), (0.08, _pose(CARRY, flinch)), (0.4, _pose(CARRY))])
    fall_1 = _pose({"Hips@": (0, -0.3, -0.15), "Hips": (-25, 0, 5), "Spine": (-20, 0, 0), "Head": (-15, 0, 0),
                    "Thigh.L": (-40, 0, -5), "Thigh.R": (-20, 0, 8), "Shin.L": (70, 0, 0), "Shin.R": (50, 0, 0),
                    "UpperArm.L": (-60, 0, -50), "UpperArm.R": (-70, 0, 50), "ForeArm.L": (-30, 0, 0),
                    "ForeArm.R": (-40, 0, 0), "Weapon": (50, 0, 40)})
    down = _pose({"Hips@": (0, -0.82, -0.75), "Hips": (-88, 0, 4), "Spine": (-6, 0, -4), "Head": (-10, 25, 0),
                  "Thigh.L": (-20, 0, -12), "Thigh.R": (-6, 0, 14), "Shin.L": (30, 0, 0), "Shin.R": (12, 0, 0),
                  "UpperArm.L": (-150, 0, -30), "UpperArm.R": (-120, 0, 60), "ForeArm.L": (-20, 0, 0),
                  "ForeArm.R": (-35, 0, 0), "Weapon": (80, 30, 80), "Weapon@": (0.3, 0.05, 0.2)})
    death = _clip("death", [(0.0, _pose(CARRY)), (0.35, fall_1), (0.8, down),
                            (0.9, _pose(down, {"Hips@": (0, -0.8, -0.76)})), (1.0, down)])
    return [idle, walk, run, crouch, aim, shoot, reload, hit, death]


# ---- weapons --------------------------------------------------------------------------------

GUN = rgb(0x4A4E54)
GUN_DARK = rgb(0x34373B)
FURNITURE = rgb(0x4C5048)
TAN = rgb(0x8C7A58)
WOOD = rgb(0x6B4328)
STEEL = rgb(0x8A8D90)


def _gun(body, magazine, muzzle, sight, mag_at):
    """A weapon's node tree: the grip at the origin, the barrel along +z."""
    return Node("Gun", children=[Node("Body", mesh=body), Node("Magazine", mag_at, mesh=magazine),
                                 Node("Muzzle", muzzle), Node("Sight", sight)])


def _sights(m, z_rear, z_front, height, color=GUN_DARK):
    """Iron sights: a notch of two ears at the back, a post in front whose tip is on the
    line the eye looks along. Returns the eye's place at the notch."""
    for x in (-0.011, 0.011):
        m.box("gunmetal", (x, height + 0.012, z_rear), (0.008, 0.024, 0.015), color)
    m.box("gunmetal", (0, height + 0.002, z_rear), (0.034, 0.008, 0.015), color)
    m.box("gunmetal", (0, height + 0.009, z_front), (0.006, 0.018, 0.008), color)
    return (0, height + 0.018, z_rear)


def hornet():  # pistol
    b, mag = Mesh(), Mesh()
    b.box("gunmetal", (0, 0.075, 0.06), (0.032, 0.034, 0.19), GUN)            # slide
    b.box("gunmetal", (0, 0.072, 0.155), (0.012, 0.012, 0.01), GUN_DARK)       # muzzle face
    b.box("polymer", (0, 0.047, 0.05), (0.028, 0.024, 0.16), GUN_DARK)         # frame
    b.box("polymer", (0, -0.02, -0.005), (0.03, 0.11, 0.045), GUN_DARK, rot=(-14, 0, 0))  # grip
    b.box("polymer", (0, 0.018, 0.04), (0.008, 0.03, 0.04), GUN_DARK)          # trigger guard
    for z in (-0.01, 0.0, 0.01, 0.02):
        b.box("gunmetal", (0, 0.078, z), (0.034, 0.03, 0.003), GUN_DARK)       # serrations
    sight = _sights(b, -0.02, 0.145, 0.092)
    mag.box("metal", (0, -0.04, 0), (0.024, 0.08, 0.036), STEEL, rot=(-14, 0, 0))
    return _gun(b, mag, (0, 0.072, 0.16), sight, (0, -0.01, -0.012))


def viper():  # compact SMG
    b, mag = Mesh(), Mesh()
    b.box("gunmetal", (0, 0.06, 0.07), (0.05, 0.07, 0.28), GUN)                 # receiver
    b.cylinder("gunmetal", (0, 0.065, 0.21), (0, 0.065, 0.3), 0.013, GUN_DARK)   # barrel
    b.cylinder("metal", (0, 0.065, 0.26), (0, 0.065, 0.33), 0.02, GUN_DARK)     # suppressor
    b.box("polymer", (0, -0.02, 0.0), (0.035, 0.1, 0.045), GUN_DARK, rot=(-12, 0, 0))
    b.box("polymer", (0, 0.0, 0.16), (0.03, 0.07, 0.035), GUN_DARK, rot=(8, 0, 0))  # fore grip
    b.box("metal", (0, 0.06, -0.14), (0.02, 0.02, 0.16), STEEL)                 # wire stock
    b.box("metal", (0, 0.02, -0.22), (0.03, 0.07, 0.015), STEEL)
    b.box("gunmetal", (0, 0.1, 0.05), (0.02, 0.012, 0.18), GUN_DARK)            # rail
    sight = _sights(b, -0.02, 0.18, 0.106)
    mag.box("metal", (0, -0.07, 0), (0.025, 0.15, 0.04), GUN_DARK, rot=(10, 0, 0))
    return _gun(b, mag, (0, 0.065, 0.335), sight, (0, 0.02, 0.08))


def jackal():  # assault rifle
    b, mag = Mesh(), Mesh()
    b.box("gunmetal", (0, 0.05, 0.1), (0.055, 0.08, 0.36), GUN)                  # receiver
    b.box("polymer", (0, 0.05, 0.38), (0.06, 0.07, 0.22), FURNITURE, taper=0.9)  # hand guard
    b.cylinder("gunmetal", (0, 0.055, 0.48), (0, 0.055, 0.62), 0.011, GUN_DARK)
    b.cylinder("metal", (0, 0.055, 0.6), (0, 0.055, 0.66), 0.017, GUN_DARK)      # flash hider
    b.box("polymer", (0, -0.02, 0.0), (0.035, 0.1, 0.045), GUN_DARK, rot=(-15, 0, 0))
    b.box("polymer", (0, 0.04, -0.2), (0.045, 0.09, 0.24), FURNITURE)             # stock
    b.box("rubber", (0, 0.03, -0.33), (0.048, 0.12, 0.02), GUN_DARK)              # butt pad
    b.box("gunmetal", (0, 0.1, 0.16), (0.022, 0.02, 0.3), GUN_DARK)               # carry rail
    b.box("gunmetal", (0, 0.1, 0.43), (0.014, 0.022, 0.014), GUN_DARK)            # front sight base
    sight = _sights(b, 0.04, 0.43, 0.11)
    mag.box("metal", (0, -0.08, 0), (0.026, 0.16, 0.06), GUN_DARK, rot=(14, 0, 0))
    mag.box("metal", (0, -0.15, 0.02), (0.028, 0.03, 0.065), GUN_DARK, rot=(24, 0, 0))
    return _gun(b, mag, (0, 0.055, 0.665), sight, (0, 0.01, 0.14))


def cobra():  # combat shotgun
    b, mag = Mesh(), Mesh()
    b.box("gunmetal", (0, 0.05, 0.06), (0.05, 0.08, 0.26), GUN)
    b.cylinder("gunmetal", (0, 0.075, 0.19), (0, 0.075, 0.72), 0.019, GUN_DARK)   # barrel
    b.cylinder("metal", (0, 0.035, 0.19), (0, 0.035, 0.62), 0.016, GUN)          # tube magazine
    b.box("wood", (0, 0.04, -0.22), (0.05, 0.1, 0.32), WOOD, taper=0.85)        # stock
    b.box("wood", (0, -0.02, -0.02), (0.035, 0.09, 0.05), WOOD, rot=(-20, 0, 0))
    b.box("gunmetal", (0, 0.088, 0.45), (0.02, 0.012, 0.5), GUN_DARK)           # vent rib
    sight = _sights(b, 0.02, 0.7, 0.094, STEEL)
    for i in range(4):  # shells on the side
        b.cylinder("brass", (0.03, 0.06, -0.02 + 0.03 * i), (0.045, 0.06, -0.02 + 0.03 * i), 0.01, rgb(0xB02020))
    mag.box("wood", (0, 0.035, 0), (0.055, 0.055, 0.16), WOOD)                   # the pump
    for z in (-0.05, -0.02, 0.01, 0.04):
        mag.box("wood", (0, 0.035, z), (0.06, 0.06, 0.01), rgb(0x4A2E1C))
    return _gun(b, mag, (0, 0.075, 0.725), sight, (0, 0, 0.42))


def raptor():  # battle rifle
    b, mag = Mesh(), Mesh()
    b.box("gunmetal", (0, 0.05, 0.12), (0.06, 0.09, 0.42), TAN)
    b.box("polymer", (0, 0.055, 0.46), (0.068, 0.08, 0.28), TAN, taper=0.92)
    for z in (0.38, 0.44, 0.5, 0.56):  # cooling slots
        b.box("gunmetal", (0, 0.055, z), (0.07, 0.03, 0.015), GUN_DARK)
    b.cylinder("gunmetal", (0, 0.06, 0.6), (0, 0.06, 0.78), 0.013, GUN_DARK)
    b.cylinder("metal", (0, 0.06, 0.76), (0, 0.06, 0.83), 0.022, GUN_DARK)       # muzzle brake
    b.box("polymer", (0, -0.02, 0.0), (0.038, 0.11, 0.05), GUN_DARK, rot=(-15, 0, 0))
    b.box("polymer", (0, 0.04, -0.22), (0.05, 0.11, 0.28), TAN)
    b.box("rubber", (0, 0.03, -0.37), (0.052, 0.13, 0.025), GUN_DARK)
    b.box("gunmetal", (0, 0.105, 0.2), (0.028, 0.02, 0.5), GUN_DARK)             # long rail
    b.box("plastic", (0, 0.122, 0.1), (0.046, 0.014, 0.08), GUN_DARK)          # red-dot base
    for x, y, w, h in ((-0.021, 0.15, 0.006, 0.05), (0.021, 0.15, 0.006, 0.05), (0, 0.172, 0.048, 0.006)):
        b.box("plastic", (x, y, 0.13), (w, h, 0.03), GUN_DARK)                    # its open frame
    b.box("glass", (0, 0.15, 0.14), (0.003, 0.003, 0.002), rgb(0xFF2010))        # the dot
    mag.box("metal", (0, -0.07, 0), (0.03, 0.14, 0.075), GUN_DARK, rot=(6, 0, 0))
    return _gun(b, mag, (0, 0.06, 0.835), (0, 0.15, 0.06), (0, 0.01, 0.16))


def titan():  # marksman rifle with a scope
    b, mag = Mesh(), Mesh()
    b.box("gunmetal", (0, 0.05, 0.1), (0.055, 0.08, 0.4), GUN)
    b.box("wood", (0, 0.03, -0.04), (0.07, 0.07, 0.62), rgb(0x55603C))         # full stock, olive
    b.box("wood", (0, -0.01, -0.34), (0.06, 0.13, 0.08), rgb(0x55603C))
    b.cylinder("gunmetal", (0, 0.06, 0.3), (0, 0.06, 1.0), 0.014, GUN_DARK, radius1=0.011)
    b.cylinder("metal", (0, 0.06, 0.98), (0, 0.06, 1.04), 0.02, GUN_DARK)
    b.cylinder("gunmetal", (0, 0.15, -0.08), (0, 0.15, 0.26), 0.022, GUN_DARK, segments=14)  # scope tube
    b.cylinder("gunmetal", (0, 0.15, 0.2), (0, 0.15, 0.3), 0.022, GUN_DARK, radius1=0.032, segments=14)
    b.cylinder("gunmetal", (0, 0.15, -0.13), (0, 0.15, -0.08), 0.03, GUN_DARK, radius1=0.022, segments=14)
    b.box("glass", (0, 0.15, 0.302), (0.05, 0.05, 0.004), rgb(0x3A5A8A))
    b.cylinder("gunmetal", (0, 0.15, 0.07), (0, 0.19, 0.07), 0.012, GUN_DARK)   # turret
    for z in (0.0, 0.16):
        b.box("gunmetal", (0, 0.115, z), (0.03, 0.04, 0.025), GUN_DARK)         # rings
    b.box("gunmetal", (0.03, 0.07, -0.02), (0.05, 0.012, 0.012), STEEL)          # bolt handle
    for side in (-1, 1):  # folded bipod
        b.box("metal", (0.02 * side, 0.0, 0.55), (0.01, 0.01, 0.22), STEEL)
    mag.box("metal", (0, -0.04, 0), (0.028, 0.07, 0.08), GUN_DARK)
    return _gun(b, mag, (0, 0.06, 1.045), (0, 0.15, -0.13), (0, 0.0, 0.12))


WEAPONS = {"hornet": hornet, "viper": viper, "jackal": jackal, "cobra": cobra, "raptor": raptor, "titan": titan}


# ---- pickups, door, aircraft ------------------------------------------------------------

def cash():
    m = Mesh()
    note, band = rgb(0x6E9A5A), rgb(0xD8C878)
    for i, (x, z, yaw) in enumerate([(0, 0, 0), (0.05, 0.02, 12), (-0.04, -0.03, -8)]):
        y = 0.05 + 0.09 * i
        m.box("paper", (x, y, z), (0.3, 0.08, 0.15), note, rot=(0, yaw, 0))
        m.box("paper", (x, y, z), (0.06, 0.085, 0.155), band, rot=(0, yaw, 0))
    m.cylinder("brass", (0.16, 0.0, 0.1), (0.16, 0.02, 0.1), 0.04, rgb(0xE0B040), segments=14)
    return Node("Cash", children=[Node("Body", (0, -0.15, 0), mesh=m)])


def health():
    m = Mesh()
    m.box("plastic", (0, 0.0, 0), (0.38, 0.24, 0.16), rgb(0xF2F2EE))
    m.box("plastic", (0, 0.135, 0), (0.12, 0.03, 0.05), rgb(0xB0B0AC))          # handle
    for w, h in ((0.18, 0.06), (0.06, 0.18)):                                    # the cross, both faces
        for z in (0.082, -0.082):
            m.box("plastic", (0, 0.0, z), (w, h, 0.006), rgb(0xD02020))
    m.box("metal", (0.17, 0.05, 0.0), (0.02, 0.04, 0.17), STEEL)                 # latch
    return Node("Health", children=[Node("Body", mesh=m)])


def ammo():
    m = Mesh()
    olive = rgb(0x4E5A30)
    m.box("paint", (0, 0.0, 0), (0.5, 0.28, 0.3), olive)
    m.box("paint", (0, 0.15, 0), (0.52, 0.03, 0.32), rgb(0x434D28))             # lid
    m.box("metal", (0, 0.18, 0), (0.16, 0.02, 0.04), STEEL)                      # handle
    m.box("paint", (0, 0.0, 0.152), (0.3, 0.07, 0.004), rgb(0xD8B020))           # stencil band
    for x in (-0.05, 0.0, 0.05):                                                 # rounds on the lid
        m.cylinder("brass", (x, 0.165, 0.09), (x, 0.245, 0.09), 0.012, rgb(0xC89A38), segments=8)
    return Node("Ammo", children=[Node("Body", mesh=m)])


def door():
    frame, leaf = Mesh(), Mesh()
    concrete = rgb(0x8A8880)
    frame.box("metal", (-0.68, 1.15, 0), (0.16, 2.3, 0.3), concrete)
    frame.box("metal", (0.68, 1.15, 0), (0.16, 2.3, 0.3), concrete)
    frame.box("metal", (0, 2.36, 0), (1.52, 0.16, 0.3), concrete)
    frame.box("plastic", (0.68, 1.3, 0.16), (0.08, 0.12, 0.03), rgb(0x303030))  # the sensor box
    frame.box("glass", (0.68, 1.33, 0.176), (0.03, 0.03, 0.005), rgb(0x30C040))
    steel = rgb(0x5A6A78)
    leaf.box("metal", (0, 0, 0), (1.2, 2.2, 0.08), steel)
    leaf.box("glass", (0, 0.5, 0), (0.5, 0.45, 0.085), rgb(0x2A3A48))
    leaf.box("metal", (0, -0.85, 0), (1.2, 0.3, 0.09), rgb(0xC8A020))           # kick plate, yellow
    for y in (-0.1, 0.1):
        leaf.box("metal", (0, y, 0.0), (1.21, 0.03, 0.085), rgb(0x3A4652))
    return Node("Door", children=[Node("Frame", mesh=frame), Node("Leaf", (0, 1.1, 0), mesh=leaf)])


def helicopter():
    body, rotor, tail_rotor = Mesh(), Mesh(), Mesh()
    green, dark = rgb(0x4A5A3A), rgb(0x2A3024)
    body.sphere("paint", (0, 0.0, 1.0), (1.25, 1.2, 2.8), green, segments=16, rings=10)
    body.sphere("glass", (0, 0.25, 2.6), (0.95, 0.7, 1.2), rgb(0x203040), segments=14, rings=8)
    body.cylinder("paint", (0, 0.25, -1.4), (0, 0.6, -6.0), 0.5, green, radius1=0.2)   # tail boom
    body.box("paint", (0, 1.2, -5.8), (0.12, 1.6, 0.9), green, rot=(-20, 0, 0))          # fin
    body.box("paint", (0, 0.55, -5.5), (2.0, 0.08, 0.6), green)                          # stabiliser
    body.box("paint", (0, 1.25, 0.6), (1.0, 0.5, 2.2), dark)                              # engine cowl
    body.cylinder("metal", (0, 1.45, 0.6), (0, 1.8, 0.6), 0.12, dark)                     # mast
    for x in (-0.9, 0.9):                                                                 # skids
        body.cylinder("metal", (x, -1.35, -1.0), (x, -1.35, 2.6), 0.06, dark)
        for z in (-0.2, 1.8):
            body.cylinder("metal", (x, -1.35, z), (x * 0.7, -0.8, z), 0.05, dark)
    body.box("paint", (0, -0.3, 1.0), (2.55, 0.5, 0.05), rgb(0xE0E0D8))                  # a stripe
    for yaw in (0, 90):
        rotor.box("metal", (0, 0, 0), (0.26, 0.04, 12.0), rgb(0x1E1E1E), rot=(0, yaw + 45, 0))
    rotor.cylinder("metal", (0, -0.08, 0), (0, 0.08, 0), 0.25, dark)
    for yaw in (0, 90):
        tail_rotor.box("metal", (0, 0, 0), (0.04, 1.6, 0.14), rgb(0x1E1E1E), rot=(yaw, 0, 0))
    return Node("Helicopter", children=[Node("Body", mesh=body), Node("Rotor", (0, 1.85, 0.6), mesh=rotor),
                                        Node("Rotor Tail", (0.18, 1.0, -5.8), mesh=tail_rotor,
                                             rotation=q_euler(0, 0, 90))])


def drone():
    body = Mesh()
    grey, dark = rgb(0xB8BCC0), rgb(0x303438)
    body.box("plastic", (0, 0, 0), (0.32, 0.12, 0.42), grey, taper=0.85)
    body.sphere("glass", (0, -0.08, 0.14), (0.06, 0.06, 0.06), rgb(0x101820))          # camera
    body.box("plastic", (0, 0.07, -0.05), (0.12, 0.03, 0.2), rgb(0xD04020))             # marking
    children = [Node("Body", mesh=body)]
    for i, (x, z) in enumerate([(-0.38, 0.38), (0.38, 0.38), (-0.38, -0.38), (0.38, -0.38)]):
        body.box("plastic", (x / 2, 0, z / 2), (0.05, 0.04, 0.56), dark, rot=(0, 45 if x * z > 0 else -45, 0))
        body.cylinder("metal", (x, 0.0, z), (x, 0.08, z), 0.04, dark)
        prop = Mesh()
        prop.box("plastic", (0, 0, 0), (0.04, 0.01, 0.36), rgb(0x202020))
        prop.box("plastic", (0, 0, 0), (0.36, 0.01, 0.04), rgb(0x202020))
        children.append(Node("Rotor %d" % (i + 1), (x, 0.09, z), mesh=prop))
    return Node("Drone", children=children)


def all_models():
    """File name (under content/models/) -> (root node, clips)."""
    out = {"soldier.glb": soldier()}
    for name, build in WEAPONS.items():
        out["weapons/%s.glb" % name] = (build(), [])
    for name, build in (("cash", cash), ("health", health), ("ammo", ammo), ("door", door),
                        ("helicopter", helicopter), ("drone", drone)):
        out[name + ".glb"] = (build(), [])
    return out
