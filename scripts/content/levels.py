"""The forty levels: what each one puts into its environment, and how hard it is.

Level n (1..40) is fought in the environment of its mode, (n - 1) // 10. The counted
enemies (tagged "Finish") grow from 2 to 14 with the level number, and so do their hit
points, damage, aim, sight and cash. Later levels add hunters, spawners with reinforcements
(not counted), a third faction that fights both sides, and allies that take orders."""

import math

from clips import GROUNDS, footsteps
from content_common import LAYER_IGNORE_RAYCAST, Rng, comp, entity, instance, r2, vec
from environments import yaw_towards
from prefabs import DOOR_PREFAB, PICKUPS, REINFORCEMENT_PREFAB, SOLDIER_PREFAB

LEVEL_COUNT = 40


def level_prefab_path(n):
    return "prefabs/levels/level_%02d.json" % n


def level_name(n):
    return "Level %02d" % n


class Plan:
    """The numbers of one level, before any position is chosen."""

    def __init__(self, n):
        self.n = n
        self.mode = (n - 1) // 10
        i = n - 1
        self.enemies = 2 + i * 10 // 39                   # faction 2 soldiers: 2 .. 12
        self.hunters = 0 if n < 12 else min(3, 1 + (n - 12) // 10)
        self.patrols = max(1, (self.enemies - self.hunters) // 3 + (1 if n > 5 else 0))
        self.militia = 2 + n // 20 if (n % 4 == 3 and n >= 7) else 0   # faction 3
        self.allies = 2 if n % 5 == 2 else 0
        self.spawner = n % 5 == 0
        self.laser = n % 10 == 8
        self.cash = 1 + n // 15
        self.health = (1 if n >= 3 else 0) + (1 if n >= 20 else 0)
        self.ammo = (1 if n >= 2 else 0) + (1 if n >= 25 else 0)
        self.counted = self.enemies + self.militia
        self.sight = r2(30 + 0.4 * i)                    # the soldiers' attackRange
        # Time enough to walk the map and clear it, with a margin that shrinks only a little.
        seconds = 90 + 15 * self.counted + (30 if self.spawner else 0)
        seconds = int(math.ceil(seconds / 5.0) * 5)
        self.minutes, self.seconds = divmod(seconds, 60)

    def soldier_settings(self):
        i = self.n - 1
        return {
            "AI": {"attackRange": self.sight, "listenRange": r2(30 + 0.3 * i), "runSpeed": r2(5 + 0.03 * i),
                   "shotDuration": r2(max(0.0, 0.4 - 0.01 * i)), "tauntChance": 0.4},
            "CharacterDamage": {"hitPoints": 100 + 4 * i, "scorepoint": 50 + 5 * i},
            "NPCAttack": {"damage": r2(5 + 0.2 * i), "inaccuracy": r2(0.7 - 0.012 * i),
                          "fireInterval": r2(1.0 - 0.01 * i), "burstShots": 2 + i // 13},
        }


def merged(base, extra):
    out = {k: dict(v) for k, v in base.items()}
    for k, v in extra.items():
        out.setdefault(k, {}).update(v)
    return out


class Layout:
    """Picks free spots of a place for one level, a fixed distance apart."""

    def __init__(self, place, rng):
        self.place = place
        self.rng = rng
        self.taken = []

    def spot(self, near=None, radius=None, away_from=None, min_away=0.0, spacing=3.0, margin=1.6):
        h = self.place.half - 3
        for _ in range(4000):
            if near is not None:
                a = self.rng.uniform(0, 2 * math.pi)
                d = self.rng.uniform(radius * 0.3, radius)
                x, z = near[0] + d * math.cos(a), near[1] + d * math.sin(a)
            else:
                x, z = self.rng.uniform(-h, h), self.rng.uniform(-h, h)
            x, z = r2(x), r2(z)
            if not self.place.free(x, z, margin):
                continue
            if away_from is not None and math.dist((x, z), away_from) < min_away:
                continue
            if any(math.dist((x, z), t) < spacing for t in self.taken):
                continue
            self.taken.append((x, z))
            return (x, z)
        raise RuntimeError("no free spot left in %s" % self.place.name)


def soldier(name, pos, yaw, overrides, tag=None):
    return instance(SOLDIER_PREFAB, name=name, position=(pos[0], 0, pos[1]), rotation=(0, yaw, 0),
                    overrides={"": overrides}, tag=tag)


def route(name, points):
    wps = [entity("WP%d" % (i + 1), position=(x, 0, z)) for i, (x, z) in enumerate(points)]
    return entity(name, [comp("WaypointGroup")], children=wps)


def build_level(n, place):
    plan = Plan(n)
    rng = Rng(0x5EED0000 + n * 7919)
    lay = Layout(place, rng)
    start = place.starts[(n - 1) % len(place.starts)]
    lay.taken.append(start)
    centre = (0.0, 0.0)
    # soldiers walk on their place's own ground
    base = merged(plan.soldier_settings(), {"AI": {"footSteps": footsteps(GROUNDS[plan.mode])}})
    # Enemies start out of sight range of the player's start: the player picks the fight.
    far = plan.sight + 8

    enemies, routes, allies = [], [], []
    sentries = plan.enemies - plan.hunters - plan.patrols
    for i in range(sentries):
        p = lay.spot(away_from=start, min_away=far)
        ai = {"standWatch": True}
        enemies.append(soldier("Sentry %d" % (i + 1), p, yaw_towards(p, start if i % 2 else centre),
                               merged(base, {"AI": ai})))
    for i in range(plan.patrols):
        p = lay.spot(away_from=start, min_away=far)
        points = [p] + [lay.spot(near=p, radius=14, away_from=start, min_away=plan.sight + 2) for _ in range(2 + i % 2)]
        rname = "Route %d" % (i + 1)
        routes.append(route(rname, points))
        ai = {"waypointGroup": "Routes/" + rname, "firstWaypoint": 1, "patrolOnce": i % 2 == 1 and n >= 4}
        enemies.append(soldier("Patrol %d" % (i + 1), (p[0] + 0.6, p[1]), yaw_towards(p, points[1]),
                               merged(base, {"AI": ai})))
    for i in range(plan.hunters):
        p = lay.spot(away_from=start, min_away=place.half * 0.9)
        enemies.append(soldier("Hunter %d" % (i + 1), p, yaw_towards(p, start),
                               merged(base, {"AI": {"huntPlayer": True}})))
    militia_group = []
    if plan.militia:
        camp = lay.spot(away_from=start, min_away=far)
        for i in range(plan.militia):
            p = camp if i == 0 else lay.spot(near=camp, radius=8, away_from=start, min_away=plan.sight + 2)
            ai = merged(base, {"AI": {"factionNum": 3, "standWatch": i % 2 == 0}})
            militia_group.append(soldier("Militia %d" % (i + 1), p, yaw_towards(p, centre), ai))
    for i in range(plan.allies):
        p = lay.spot(near=start, radius=6, spacing=2.0)
        ai = {"factionNum": 1, "followOnUse": True, "followPlayer": i == 0, "standWatch": True,
              "ignoreFriendlyFire": True}
        allies.append(soldier("Ally %d" % (i + 1), p, yaw_towards(p, centre), merged(base, {"AI": ai}),
                              tag="Untagged"))

    pickups = []
    for tag, count in (("Cash", plan.cash), ("Health", plan.health), ("AmmoCheck", plan.ammo)):
        path, label, _ = PICKUPS[tag]
        for i in range(count):
            p = lay.spot(spacing=4.0)
            pickups.append(instance(path, name="%s %d" % (label, i + 1), position=(p[0], 0.6, p[1])))

    dx, dz, dyaw = place.door_spots[(n - 1) % len(place.door_spots)]
    door = instance(DOOR_PREFAB, name="Door", position=(dx, 0, dz), rotation=(0, dyaw, 0))

    children = [entity("StartingPoint", tag="StartingPoint", position=(start[0], 1, start[1]),
                       rotation=(0, yaw_towards(start, centre), 0)),
                entity("Enemies", children=enemies)]
    if militia_group:
        children.append(entity("Militia", children=militia_group))
    if allies:
        children.append(entity("Allies", children=allies))
    if plan.spawner:
        p = lay.spot(away_from=start, min_away=place.half * 0.8)
        reinforcement_route = [p] + [lay.spot(near=p, radius=12) for _ in range(2)]
        routes.append(route("Reinforcement Route", reinforcement_route))
        spawner = {"npcPrefabPath": REINFORCEMENT_PREFAB, "maxActive": 2, "totalToSpawn": 2 + n // 15,
                   "spawnInterval": 12, "firstSpawnDelay": 20, "huntPlayer": n >= 20,
                   "waypointGroup": "Routes/Reinforcement Route", "firstWaypoint": 1}
        children.append(entity("Spawner", [comp("NpcSpawner", spawner)], position=(p[0], 0, p[1])))
    children.append(entity("Routes", children=routes))
    children.append(entity("Pickups", children=pickups))
    children.append(door)
    if plan.laser:
        children += laser_sight(place, enemies)
    return plan, {"prefab": entity(level_name(n), children=children)}


def laser_sight(place, enemies):
    """A laser sight on a high point, aimed at the first sentry's chest: whoever's sight it
    paints fires at it."""
    lx, ly, lz = place.laser_spots[0]
    tx, tz = enemies[0]["position"][0], enemies[0]["position"][2]
    ty = 1.2
    flat = math.hypot(tx - lx, tz - lz)
    yaw = yaw_towards((lx, lz), (tx, tz))
    pitch = math.degrees(math.atan2(ly - ty, flat))  # positive pitch looks down
    dot = entity("Laser Dot", [comp("SphereCollider", {"radius": 0.05, "isTrigger": True})],
                 position=(tx, ty, tz), layer=LAYER_IGNORE_RAYCAST)
    sight = entity("Laser Sight", [comp("LaserPointer", {"PointerObject": "Laser Dot", "Length": 150})],
                   position=(lx, ly, lz), rotation=(pitch, yaw, 0), layer=LAYER_IGNORE_RAYCAST)
    return [sight, dot]
