"""Small builders for scene-file JSON: entities, components, UI widgets and button bindings.

Everything here returns plain dicts in the scene-file form (docs/scenes.md), so the
generator's modules compose them and the writer dumps them unchanged.
"""

# Layers. The soldiers' sight mask 1059841 is layers 0, 10, 11, 13 and 20: what stands on
# those layers blocks or takes a soldier's look and shots.
LAYER_DEFAULT = 0        # ground, buildings, walls
LAYER_IGNORE_RAYCAST = 2  # trigger volumes: pickups, door sensors
LAYER_UI = 5
LAYER_SOLDIER = 10       # soldiers' hit colliders
LAYER_PLAYER = 11        # the player's body capsule
LAYER_COVER = 13         # low cover, crates, sandbags
LAYER_PROPS = 20         # vehicles and containers
SOLDIER_SEARCH_MASK = (1 << 0) | (1 << 10) | (1 << 11) | (1 << 13) | (1 << 20)
assert SOLDIER_SEARCH_MASK == 1059841


class Rng:
    """A tiny LCG of our own, so the levels come out the same on every Python."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state

    def unit(self):
        return self.next() / 2**32

    def uniform(self, lo, hi):
        return lo + (hi - lo) * self.unit()

    def pick(self, items):
        return items[self.next() % len(items)]


def r2(x):
    """Rounded for the files: two decimals, and no '-0.0'."""
    v = round(float(x), 2)
    return 0.0 if v == 0 else v


def vec(*xs):
    return [r2(x) for x in xs]


def comp(type_name, fields=None, enabled=True):
    c = {"type": type_name}
    if not enabled:
        c["enabled"] = False
    if fields:
        c["fields"] = fields
    return c


def entity(name, components=None, children=None, tag=None, layer=None, active=True,
           position=None, rotation=None, scale=None):
    e = {"name": name}
    if tag and tag != "Untagged":
        e["tag"] = tag
    if layer:
        e["layer"] = layer
    if not active:
        e["active"] = False
    if position is not None and any(position):
        e["position"] = vec(*position)
    if rotation is not None and any(rotation):
        e["rotation"] = vec(*rotation)
    if scale is not None:
        e["scale"] = vec(*scale)
    if components:
        e["components"] = components
    if children:
        e["children"] = children
    return e


def instance(prefab, name=None, position=None, rotation=None, overrides=None, tag=None, active=True):
    e = {"prefab": prefab}
    if name:
        e["name"] = name
    if tag:
        e["tag"] = tag
    if not active:
        e["active"] = False
    if position is not None:
        e["position"] = vec(*position)
    if rotation is not None and any(rotation):
        e["rotation"] = vec(*rotation)
    if overrides:
        e["overrides"] = overrides
    return e


def box(name, centre, size, layer=LAYER_DEFAULT, nav_static=True, tag=None, yaw=0):
    return entity(name, [comp("BoxCollider", {"size": vec(*size), "navigationStatic": nav_static})],
                  position=centre, rotation=(0, yaw, 0), layer=layer, tag=tag)


# ---- UI -----------------------------------------------------------------------------

def rect(anchor=(0.5, 0.5), size=(220, 56), offset=(0, 0), pivot=(0.5, 0.5)):
    return comp("UiRect", {"anchor": vec(*anchor), "pivot": vec(*pivot), "size": vec(*size),
                           "offset": vec(*offset)})


def full_screen():
    """A rect that fills its parent, whatever the screen's shape: the canvas and the panels
    that cover it, so what they anchor follows the screen's edges at 16:9 and 4:3 alike."""
    return comp("UiRect", {"stretch": True})


def label(name, text, anchor=(0.5, 0.5), offset=(0, 0), size=(320, 40), font=22,
          colour=(1, 1, 1, 1), extra=None):
    comps = [rect(anchor, size, offset), comp("Text", {"text": text, "fontSize": font, "color": vec(*colour)})]
    return entity(name, comps + (extra or []), layer=LAYER_UI)


def binding(target, component, method, arg=None, arg_entity=None, arg_self=False):
    b = {"target": target, "component": component, "method": method}
    if arg is not None:
        b["arg"] = arg
    if arg_entity is not None:
        b["argEntity"] = arg_entity
    if arg_self:
        b["argSelf"] = True
    return b


BUTTON = (0.16, 0.2, 0.26, 0.92)
PRIMARY = (0.93, 0.52, 0.1, 1)   # the screen's main way forward: play, claim, select, next, resume
PURCHASE = (0.2, 0.6, 0.3, 1)    # spending cash


def button(name, caption, bindings, anchor=(0.5, 0.5), offset=(0, 0), size=(220, 56), extra=None,
           children=None, active=True, back=False, colour=BUTTON, font=22):
    """`back`: the phone's back key (Esc in the window) presses it while it is the topmost
    such button shown: every panel over the menu has one."""
    if isinstance(bindings, dict):
        bindings = [bindings]
    fields = {"onClick": bindings}
    if back:
        fields["backKey"] = True
    comps = [rect(anchor, size, offset),
             comp("Image", {"sprite": "button", "color": vec(*colour)}),
             comp("Text", {"text": caption, "fontSize": font, "color": vec(1, 1, 1, 1)}),
             comp("Button", fields)]
    return entity(name, comps + (extra or []), children=children, layer=LAYER_UI, active=active)


OPAQUE = (0.08, 0.1, 0.14, 1)  # panels that open over others: nothing beneath shows through


def panel(name, children, active=True, components=None, colour=(0.05, 0.07, 0.1, 0.85),
          anchor=(0.5, 0.5), size=None, offset=(0, 0)):
    """Without a size the panel covers the whole screen."""
    where = full_screen() if size is None else rect(anchor, size, offset)
    comps = [where, comp("Image", {"sprite": "panel", "color": vec(*colour)})]
    return entity(name, comps + (components or []), children=children, active=active, layer=LAYER_UI)


def canvas(children):
    return entity("Canvas", [full_screen()], children=children, layer=LAYER_UI)


# ---- media ----------------------------------------------------------------------------

def audio(name, clip=None, loop=False, play_on_awake=False, volume=1.0, spatial=0.0):
    fields = {"clip": clip, "loop": loop, "playOnAwake": play_on_awake, "volume": r2(volume),
              "spatialBlend": r2(spatial)}
    return entity(name, [comp("AudioSource", fields)])


def state_table(parameters, states, transitions, default=None):
    t = {"parameters": parameters, "states": states, "transitions": transitions}
    if default:
        t["default"] = default
    return t
