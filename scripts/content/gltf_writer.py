"""Meshes built from boxes, cylinders and spheres, and a writer of binary glTF (.glb).

Models are authored in the engine's frame (x right, y up, z forward, left-handed) and
written in glTF's right-handed one by mirroring x, so other glTF tools see them the right
way round; the game's loader mirrors them back. Output is byte-for-byte the same on
every run: floats go out as float32 and the JSON chunk has a fixed key order.
"""

import json
import math
import struct


# ---- quaternions (x, y, z, w) ----------------------------------------------------------

def q_axis(axis, degrees):
    h = math.radians(degrees) / 2
    s = math.sin(h)
    return (axis[0] * s, axis[1] * s, axis[2] * s, math.cos(h))


def q_mul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by,
            aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw,
            aw * bw - ax * bx - ay * by - az * bz)


def q_euler(x=0.0, y=0.0, z=0.0):
    """The engine's order: roll about forward, then pitch about right, then yaw about up."""
    return q_mul(q_axis((0, 1, 0), y), q_mul(q_axis((1, 0, 0), x), q_axis((0, 0, 1), z)))


def q_rotate(q, v):
    p = (v[0], v[1], v[2], 0.0)
    c = (-q[0], -q[1], -q[2], q[3])
    r = q_mul(q_mul(q, p), c)
    return (r[0], r[1], r[2])


# ---- meshes ------------------------------------------------------------------------------

class Part:
    """The triangles of one material in one mesh."""

    def __init__(self):
        self.positions, self.normals, self.colors, self.uvs, self.indices = [], [], [], [], []

    def vertex(self, p, n, c, uv):
        self.positions.append(p)
        self.normals.append(n)
        self.colors.append(c)
        self.uvs.append(uv)
        return len(self.positions) - 1


def _sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def _add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def _scale(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def _cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def _dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def _norm(a):
    length = math.sqrt(_dot(a, a))
    return _scale(a, 1 / length) if length > 1e-12 else (0.0, 1.0, 0.0)


def _planar_uv(p, n):
    """Texture coordinates in metres, projected along the normal's main axis."""
    ax = max(range(3), key=lambda i: abs(n[i]))
    if ax == 0:
        return (p[2], p[1])
    if ax == 1:
        return (p[0], p[2])
    return (p[0], p[1])


class Mesh:
    def __init__(self):
        self.parts = {}

    def part(self, material):
        return self.parts.setdefault(material, Part())

    def quad(self, material, a, b, c, d, color):
        """A flat quad a-b-c-d, counter-clockwise seen from its front (left-handed: clockwise
        in the engine's frame); the normal follows from the corners."""
        n = _norm(_cross(_sub(b, a), _sub(d, a)))
        part = self.part(material)
        ids = [part.vertex(p, n, color, _planar_uv(p, n)) for p in (a, b, c, d)]
        part.indices += [ids[0], ids[1], ids[2], ids[0], ids[2], ids[3]]

    def box(self, material, center, size, color, rot=(0, 0, 0), taper=1.0):
        """A box (its top face scaled by `taper` for rounded-off shapes), turned by Euler
        angles about its centre."""
        q = q_euler(*rot)
        hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2

        def at(x, y, z):
            s = taper if y > 0 else 1.0
            return _add(center, q_rotate(q, (x * s, y, z * s)))

        corners = {(sx, sy, sz): at(sx * hx, sy * hy, sz * hz) for sx in (-1, 1) for sy in (-1, 1) for sz in (-1, 1)}
        faces = [((1, -1, -1), (1, 1, -1), (1, 1, 1), (1, -1, 1)), ((-1, -1, 1), (-1, 1, 1), (-1, 1, -1), (-1, -1, -1)),
                 ((-1, 1, -1), (-1, 1, 1), (1, 1, 1), (1, 1, -1)), ((-1, -1, 1), (-1, -1, -1), (1, -1, -1), (1, -1, 1)),
                 ((1, -1, 1), (1, 1, 1), (-1, 1, 1), (-1, -1, 1)), ((-1, -1, -1), (-1, 1, -1), (1, 1, -1), (1, -1, -1))]
        for f in faces:
            self.quad(material, *[corners[k] for k in f], color)

    def cylinder(self, material, p0, p1, radius, color, segments=12, caps=True, radius1=None):
        """A cylinder (or a cone frustum with `radius1` at p1) from p0 to p1."""
        r1 = radius if radius1 is None else radius1
        axis = _norm(_sub(p1, p0))
        side = _norm(_cross(axis, (0, 0, 1) if abs(axis[2]) < 0.9 else (1, 0, 0)))
        up = _cross(side, axis)
        part = self.part(material)
        length = math.sqrt(_dot(_sub(p1, p0), _sub(p1, p0)))
        ring0, ring1 = [], []
        for i in range(segments + 1):
            a = 2 * math.pi * i / segments
            d = _add(_scale(side, math.cos(a)), _scale(up, math.sin(a)))
            slope = (radius - r1) / length if length > 1e-9 else 0
            n = _norm(_add(d, _scale(axis, slope)))
            u = i / segments * 2 * math.pi * max(radius, r1)
            ring0.append(part.vertex(_add(p0, _scale(d, radius)), n, color, (u, 0)))
            ring1.append(part.vertex(_add(p1, _scale(d, r1)), n, color, (u, length)))
        for i in range(segments):
            part.indices += [ring0[i], ring1[i], ring1[i + 1], ring0[i], ring1[i + 1], ring0[i + 1]]
        if caps:
            for centre, r, n, flip in ((p0, radius, _scale(axis, -1), True), (p1, r1, axis, False)):
                mid = part.vertex(centre, n, color, (0, 0))
                rim = []
                for i in range(segments + 1):
                    a = 2 * math.pi * i / segments
                    d = _add(_scale(side, math.cos(a)), _scale(up, math.sin(a)))
                    rim.append(part.vertex(_add(centre, _scale(d, r)), n, color, (d[0] * r, d[1] * r)))
                for i in range(segments):
                    part.indices += [mid, rim[i], rim[i + 1]] if flip else [mid, rim[i + 1], rim[i]]

    def sphere(self, material, center, radii, color, segments=14, rings=9, top_only=False):
        part = self.part(material)
        grid = []
        last_ring = rings // 2 if top_only else rings
        for j in range(last_ring + 1):
            theta = math.pi * j / rings
            row = []
            for i in range(segments + 1):
                phi = 2 * math.pi * i / segments
                d = (math.sin(theta) * math.sin(phi), math.cos(theta), math.sin(theta) * math.cos(phi))
                p = (center[0] + d[0] * radii[0], center[1] + d[1] * radii[1], center[2] + d[2] * radii[2])
                n = _norm((d[0] / radii[0], d[1] / radii[1], d[2] / radii[2]))
                row.append(part.vertex(p, n, color, (phi * radii[0], theta * radii[1])))
            grid.append(row)
        for j in range(last_ring):
            for i in range(segments):
                a, b, c, d = grid[j][i], grid[j][i + 1], grid[j + 1][i + 1], grid[j + 1][i]
                part.indices += [a, c, b, a, d, c]


# ---- the file ----------------------------------------------------------------------------

class Node:
    def __init__(self, name, translation=(0, 0, 0), rotation=(0, 0, 0, 1), mesh=None, children=None, extras=None):
        self.name = name
        self.translation = translation
        self.rotation = rotation
        self.mesh = mesh
        self.children = children or []
        self.extras = extras


class Clip:
    """An animation: per node, keyed rotations (quaternions) and optionally translations."""

    def __init__(self, name, extras=None):
        self.name = name
        self.extras = extras
        self.rotations = {}      # node name -> [(time, quat)]
        self.translations = {}   # node name -> [(time, vec3)]


def _mirror_p(p):
    return (-p[0], p[1], p[2])


def _mirror_q(q):
    return (q[0], -q[1], -q[2], q[3])


def _f(x):
    """A float as float32 reads it back, rounded for the JSON chunk."""
    v = struct.unpack("<f", struct.pack("<f", x))[0]
    v = round(v, 6)
    return 0.0 if v == 0 else v


class _Buffer:
    def __init__(self):
        self.data = bytearray()
        self.views = []
        self.accessors = []

    def add(self, fmt, values, components, kind, component_type, target=None, bounds=False):
        while len(self.data) % 4:
            self.data.append(0)
        start = len(self.data)
        flat = [x for v in values for x in (v if isinstance(v, (tuple, list)) else (v,))]
        self.data += struct.pack("<%d%s" % (len(flat), fmt), *flat)
        view = {"buffer": 0, "byteOffset": start, "byteLength": len(self.data) - start}
        if target:
            view["target"] = target
        self.views.append(view)
        acc = {"bufferView": len(self.views) - 1, "componentType": component_type, "count": len(values), "type": kind}
        if bounds:
            cols = [[float(v[i]) if components > 1 else float(v) for v in values] for i in range(components)]
            acc["min"] = [_f(min(c)) for c in cols]
            acc["max"] = [_f(max(c)) for c in cols]
        self.accessors.append(acc)
        return len(self.accessors) - 1


FLOAT, USHORT, UINT = 5126, 5123, 5125
ARRAY_BUFFER, ELEMENT_ARRAY_BUFFER = 34962, 34963


def write_glb(root, clips, materials, generator):
    """The .glb bytes of a node tree. `materials` maps a material name to (metallic,
    roughness); the game picks a procedural texture by the name."""
    buf = _Buffer()
    nodes, meshes = [], []
    material_names = sorted({m for n in _walk(root) if n.mesh for m in n.mesh.parts})
    material_index = {m: i for i, m in enumerate(material_names)}
    node_index = {}

    def emit(node):
        i = len(nodes)
        node_index[node.name] = i
        entry = {"name": node.name}
        nodes.append(entry)
        t = _mirror_p(node.translation)
        if any(abs(x) > 1e-9 for x in t):
            entry["translation"] = [_f(x) for x in t]
        r = _mirror_q(node.rotation)
        if abs(r[3] - 1) > 1e-9:
            entry["rotation"] = [_f(x) for x in r]
        if node.extras:
            entry["extras"] = node.extras
        if node.mesh and node.mesh.parts:
            entry["mesh"] = len(meshes)
            prims = []
            meshes.append({"name": node.name, "primitives": prims})
            for m in sorted(node.mesh.parts):
                p = node.mesh.parts[m]
                idx = []
                for k in range(0, len(p.indices), 3):  # mirroring turns the winding round
                    idx += [p.indices[k], p.indices[k + 2], p.indices[k + 1]]
                big = len(p.positions) > 65535
                attributes = {
                    "POSITION": buf.add("f", [_mirror_p(v) for v in p.positions], 3, "VEC3", FLOAT, ARRAY_BUFFER, True),
                    "NORMAL": buf.add("f", [_mirror_p(v) for v in p.normals], 3, "VEC3", FLOAT, ARRAY_BUFFER),
                    "COLOR_0": buf.add("f", p.colors, 3, "VEC3", FLOAT, ARRAY_BUFFER),
                    "TEXCOORD_0": buf.add("f", p.uvs, 2, "VEC2", FLOAT, ARRAY_BUFFER),
                }
                indices = buf.add("I" if big else "H", idx, 1, "SCALAR", UINT if big else USHORT, ELEMENT_ARRAY_BUFFER)
                prims.append({"attributes": attributes, "indices": indices, "material": material_index[m]})
        kids = [emit(c) for c in node.children]
        if kids:
            entry["children"] = kids
        return i

    emit(root)
    animations = []
    for clip in clips:
        samplers, channels = [], []
        for path, table, mirror in (("rotation", clip.rotations, _mirror_q), ("translation", clip.translations, _mirror_p)):
            for name in sorted(table):
                keys = table[name]
                times = buf.add("f", [t for t, _ in keys], 1, "SCALAR", FLOAT, None, True)
                values = buf.add("f", [mirror(v) for _, v in keys], 4 if path == "rotation" else 3,
                                 "VEC4" if path == "rotation" else "VEC3", FLOAT)
                samplers.append({"input": times, "output": values, "interpolation": "LINEAR"})
                channels.append({"sampler": len(samplers) - 1, "target": {"node": node_index[name], "path": path}})
        anim = {"name": clip.name, "samplers": samplers, "channels": channels}
        if clip.extras:
            anim["extras"] = clip.extras
        animations.append(anim)

    while len(buf.data) % 4:
        buf.data.append(0)
    doc = {
        "asset": {"version": "2.0", "generator": generator},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": nodes,
        "meshes": meshes,
        "materials": [{"name": m, "pbrMetallicRoughness": {
            "baseColorFactor": [1.0, 1.0, 1.0, 1.0],
            "metallicFactor": _f(materials.get(m, (0.0, 0.8))[0]),
            "roughnessFactor": _f(materials.get(m, (0.0, 0.8))[1])}} for m in material_names],
        "buffers": [{"byteLength": len(buf.data)}],
        "bufferViews": buf.views,
        "accessors": buf.accessors,
    }
    if animations:
        doc["animations"] = animations
    text = json.dumps(doc, separators=(",", ":"), sort_keys=True).encode("utf-8")
    while len(text) % 4:
        text += b" "
    body = bytes(buf.data)
    total = 12 + 8 + len(text) + 8 + len(body)
    return (struct.pack("<4sII", b"glTF", 2, total) + struct.pack("<I4s", len(text), b"JSON") + text +
            struct.pack("<I4s", len(body), b"BIN\x00") + body)


def _walk(node):
    yield node
    for c in node.children:
        yield from _walk(c)
