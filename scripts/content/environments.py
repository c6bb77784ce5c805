"""The four places the modes are fought in: one environment per mode, each a square of
ground with buildings, walls and cover made of boxes, baked into a nav mesh on its root.

Each place is kept as a list of footprints as well, so the level generator can put
soldiers, waypoints and pickups only where the nav mesh will be."""

import math

from content_common import (LAYER_COVER, LAYER_DEFAULT, LAYER_PROPS, box, comp, entity, vec)


class Place:
    def __init__(self, key, name, half):
        self.key = key
        self.name = name
        self.half = half            # the ground runs from -half to +half on x and z
        self.footprints = []        # (cx, cz, sx, sz)
        self.entities = []
        self.starts = []            # where a player may begin, far from the others
        self.door_spots = []        # (x, z, yaw): just outside a building face
        self.laser_spots = []       # (x, y, z): high points to aim a laser sight from

    def solid(self, name, cx, cz, sx, sz, height, layer=LAYER_DEFAULT, tag=None, nav_static=True):
        self.entities.append(box(name, (cx, height / 2, cz), (sx, height, sz), layer=layer, tag=tag,
                                 nav_static=nav_static))
        if nav_static:
            self.footprints.append((cx, cz, sx, sz))

    def free(self, x, z, margin=1.6):
        if abs(x) > self.half - 1 - margin or abs(z) > self.half - 1 - margin:
            return False
        for cx, cz, sx, sz in self.footprints:
            if abs(x - cx) < sx / 2 + margin and abs(z - cz) < sz / 2 + margin:
                return False
        return True

    def prefab(self):
        h = self.half
        ground = box("Ground", (0, -0.5, 0), (2 * h, 1, 2 * h))
        walls = [box("Wall North", (0, 2, h - 0.5), (2 * h, 4, 1)), box("Wall South", (0, 2, -h + 0.5), (2 * h, 4, 1)),
                 box("Wall East", (h - 0.5, 2, 0), (1, 4, 2 * h - 2)), box("Wall West", (-h + 0.5, 2, 0), (1, 4, 2 * h - 2))]
        # A coarser grid than the default keeps the bake of a 120 m square quick; the
        # soldiers' paths only need half a metre of detail around buildings.
        surface = comp("NavMeshSurface", {"cellSize": 0.3, "cellHeight": 0.1, "agentRadius": 0.5})
        return {"prefab": entity(self.name, [surface], children=[ground] + walls + self.entities)}


def training_ground():
    p = Place("training_ground", "Training Ground", 45)
    for i, x in enumerate((-24, 24)):
        for j, z in enumerate((-22, 22)):
            p.solid("Barracks %d%s" % (i + 1, "AB"[j]), x, z, 20, 8, 4)
    p.solid("Watch Tower", 0, 30, 4, 4, 8)
    p.solid("Armoury", 0, -30, 10, 6, 3.5)
    # the obstacle course in the middle: low walls and crates to run between
    for i, (x, z) in enumerate([(-12, -6), (-4, 4), (6, -4), (12, 6), (-8, 12), (8, 13), (0, -12)]):
        p.solid("Course Wall %d" % (i + 1), x, z, 6, 0.5, 1.2, layer=LAYER_COVER)
    for i, (x, z) in enumerate([(-18, 0), (18, 0), (0, 0), (-30, 8), (30, -8), (-6, -20), (14, 24)]):
        p.solid("Crate %d" % (i + 1), x, z, 2, 2, 1.2, layer=LAYER_COVER)
    p.solid("Truck", -34, -6, 2.5, 6, 2.6, layer=LAYER_PROPS)
    p.entities.append(box("Hedge", (26, 0.6, 10), (8, 1.2, 1), nav_static=False, tag="NoHitMark"))
    p.starts = [(-38, -38), (38, -38), (-38, 38), (38, 38), (0, -40)]
    p.door_spots = [(-24, -17.4, 0), (24, 17.4, 180), (0, -26.4, 0), (24, -17.4, 0)]
    p.laser_spots = [(0, 9.5, 30)]
    return p


def desert_outpost():
    p = Place("desert_outpost", "Desert Outpost", 50)
    # the compound: a 40 m ring of walls with a 6 m gate in the middle of each side
    for side, (cx, cz, horizontal) in {"North": (0, 20, True), "South": (0, -20, True),
                                       "East": (20, 0, False), "West": (-20, 0, False)}.items():
        for part, offset in (("A", -11.5), ("B", 11.5)):
            if horizontal:
                p.solid("Compound %s %s" % (side, part), cx + offset, cz, 17, 1, 3)
            else:
                p.solid("Compound %s %s" % (side, part), cx, cz + offset, 1, 17, 3)
    for i, (x, z) in enumerate([(-9, -8), (9, -8), (0, 9)]):
        p.solid("Adobe House %d" % (i + 1), x, z, 8, 8, 3.5)
    p.solid("Water Tower", 34, 34, 4, 4, 9)
    p.solid("Fuel Depot", -34, 30, 12, 6, 3)
    for i, (x, z) in enumerate([(-30, -12), (30, 12), (12, -32), (-12, 32), (32, -26), (-26, -34), (0, 28), (0, -28)]):
        p.solid("Sandbags %d" % (i + 1), x, z, 4, 1, 1.0, layer=LAYER_COVER)
    for i, (x, z) in enumerate([(-40, 0), (40, 0), (22, -40), (-38, -20)]):
        p.solid("Rock %d" % (i + 1), x, z, 3, 3, 2, layer=LAYER_PROPS)
    p.entities.append(box("Camo Net", (-34, 2.2, 18), (6, 0.1, 6), nav_static=False, tag="NoHitMark"))
    p.starts = [(-42, -42), (42, -42), (-42, 42), (42, 42), (0, -44)]
    p.door_spots = [(-9, -12.6, 180), (9, -12.6, 180), (0, 13.6, 0), (-34, 26.4, 180)]
    p.laser_spots = [(34, 10.5, 34)]
    return p


def harbour_docks():
    p = Place("harbour_docks", "Harbour Docks", 55)
    p.solid("Warehouse North", -20, 34, 24, 14, 7)
    p.solid("Warehouse South", 22, -34, 24, 14, 7)
    p.solid("Crane Base", 36, 30, 6, 6, 10)
    p.solid("Harbour Office", -38, -36, 10, 8, 4)
    # container stacks in rows with aisles wide enough for two soldiers
    rows = [(-30, 8), (-14, 8), (2, 8), (18, 8), (-30, -8), (-14, -8), (2, -8), (18, -8), (34, 0)]
    for i, (x, z) in enumerate(rows):
        p.solid("Containers %d" % (i + 1), x, z, 12, 2.5, 2.6 * (1 + i % 2), layer=LAYER_PROPS)
    for i, (x, z) in enumerate([(-44, 12), (-44, -12), (0, 22), (0, -22), (44, -18), (-8, 44), (12, -46)]):
        p.solid("Crate Stack %d" % (i + 1), x, z, 2.4, 2.4, 1.3, layer=LAYER_COVER)
    p.entities.append(box("Cargo Net", (10, 1, 22), (4, 2, 0.2), nav_static=False, tag="NoHitMark"))
    p.starts = [(-47, -47), (47, -47), (-47, 47), (47, 47), (0, 0)]
    p.door_spots = [(-20, 26.4, 180), (22, -26.4, 0), (-38, -31.4, 0), (-8, 26.4, 180)]
    p.laser_spots = [(36, 11.5, 30)]
    return p


def city_ruins():
    p = Place("city_ruins", "City Ruins", 60)
    # a grid of ruined blocks with 12 m streets; every other block is a bombed-out stub
    n = 0
    for ix, x in enumerate((-39, -13, 13, 39)):
        for iz, z in enumerate((-39, -13, 13, 39)):
            n += 1
            height = 6 + ((ix * 3 + iz * 5) % 4) * 2 if (ix + iz) % 2 == 0 else 2.5
            p.solid("Block %d" % n, x, z, 14, 14, height)
    for i, (x, z) in enumerate([(0, -26), (0, 26), (-26, 0), (26, 0), (0, 0), (-52, 26), (52, -26)]):
        p.solid("Broken Wall %d" % (i + 1), x, z, 5, 0.6, 1.4, layer=LAYER_COVER)
    for i, (x, z) in enumerate([(-26, -26), (26, 26), (-26, 26), (26, -26), (0, -52), (0, 52)]):
        p.solid("Burnt Car %d" % (i + 1), x, z, 2, 4.5, 1.5, layer=LAYER_PROPS)
    p.entities.append(box("Barbed Wire", (-8, 0.5, 0), (6, 1, 0.3), nav_static=False, tag="NoHitMark"))
    p.starts = [(-53, -53), (53, -53), (-53, 53), (53, 53), (0, -46)]
    p.door_spots = [(-39, -31.4, 0), (13, 5.4, 180), (39, -46.6, 180), (-13, 31.4, 0)]
    p.laser_spots = [(13, 4.0, -13)]
    return p


def places():
    return [training_ground(), desert_outpost(), harbour_docks(), city_ruins()]


def yaw_towards(frm, to):
    """Yaw in degrees that turns +z toward `to` (the engine turns y from z toward x)."""
    return math.degrees(math.atan2(to[0] - frm[0], to[1] - frm[1])) % 360


def env_prefab_path(place):
    return "prefabs/environments/" + place.key + ".json"
