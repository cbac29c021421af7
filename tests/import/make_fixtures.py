#!/usr/bin/env python3
"""Writes the import's test models.

    make_fixtures.py small DIR        the small fixtures kept in tests/import/fixtures
    make_fixtures.py large FILE       a binary STL of about 100 MB (2 000 000 triangles)
    make_fixtures.py too-large FILE   a glTF whose nodes place one mesh into more faces
                                      than the effect holds
    make_fixtures.py torus FILE N     a binary PLY torus of N x N x 2 triangles
    make_fixtures.py import-seeds DIR the seeds of the import's fuzz target
                                      (tests/fuzz/corpus/import)

Every solid is convex and closed but the tent, which is open on purpose, and
every face is wound counter-clockwise seen from outside (checked against the
solid's middle as it is written), so the tests can tell an import that turns
faces inward.

    house.obj           Y-up. A box with a ridged roof: quads, and the two gable
                        ends as pentagons (n-gons). The ridge lies off the middle,
                        so front and back differ.
    sides.ply           Y-up, ASCII PLY. A 2 x 1.5 x 1 box whose six sides can be
                        told apart: side k (1 to 6) has k points inside it and so
                        2k + 2 triangles.
    obelisk_ascii.stl   Z-up. A square pillar three times as tall as it is wide,
    obelisk_binary.stl  with a pointed top; the same triangles as ASCII and as
                        binary STL, whose 80-byte header starts with "solid".
    scene.gltf          Y-up, the buffer inside as a data URI. Two meshes, Block
                        and Pyramid, under a root node that scales by 2: Block
                        moved left, Pyramid moved right, turned and mirrored
                        (scale -1 in x), and Pyramid again on top of Block, as
                        the child of Block's node.
    mirrored.gltf       Y-up. One open mesh, Tent (the sides of that pyramid,
                        no base), three times: as it is, mirrored (scale -1 in
                        x) and half turned about z (scale -1 in x and in y,
                        no mirror).
"""

import base64
import json
import math
import os
import struct
import sys


def sub(p, q):
    return (p[0] - q[0], p[1] - q[1], p[2] - q[2])


def dot(p, q):
    return p[0] * q[0] + p[1] * q[1] + p[2] * q[2]


def newell_normal(points):
    n = [0.0, 0.0, 0.0]
    for i, p in enumerate(points):
        q = points[(i + 1) % len(points)]
        n[0] += (p[1] - q[1]) * (p[2] + q[2])
        n[1] += (p[2] - q[2]) * (p[0] + q[0])
        n[2] += (p[0] - q[0]) * (p[1] + q[1])
    return n


def mean(points):
    return tuple(sum(p[k] for p in points) / len(points) for k in range(3))


class Solid:
    """Vertices and polygons; polygons must wind counter-clockwise outside."""

    def __init__(self):
        self.vertices = []
        self.polygons = []

    def vertex(self, p):
        self.vertices.append(tuple(float(c) for c in p))
        return len(self.vertices) - 1

    def polygon(self, *corners):
        self.polygons.append(list(corners))

    def check_outward(self):
        middle = mean(self.vertices)
        for polygon in self.polygons:
            points = [self.vertices[i] for i in polygon]
            outward = dot(newell_normal(points), sub(mean(points), middle))
            assert outward > 0, f"polygon {polygon} faces inward"

    def triangles(self):
        for polygon in self.polygons:
            for i in range(1, len(polygon) - 1):
                yield polygon[0], polygon[i], polygon[i + 1]


def house():
    s = Solid()
    x0, x1, y0, y1, ridge, z0, z1, zr = -1, 1, 0, 1.5, 2.5, -0.75, 0.75, 0.25
    a = [s.vertex((x, y0, z)) for x, z in ((x0, z0), (x1, z0), (x1, z1), (x0, z1))]
    b = [s.vertex((x, y1, z)) for x, z in ((x0, z0), (x1, z0), (x1, z1), (x0, z1))]
    r0 = s.vertex((x0, ridge, zr))
    r1 = s.vertex((x1, ridge, zr))
    s.polygon(a[0], a[1], a[2], a[3])                # floor
    s.polygon(a[0], b[0], b[1], a[1])                # wall at z0
    s.polygon(a[2], b[2], b[3], a[3])                # wall at z1
    s.polygon(a[1], b[1], r1, b[2], a[2])            # gable at x1, a pentagon
    s.polygon(a[3], b[3], r0, b[0], a[0])            # gable at x0
    s.polygon(b[0], r0, r1, b[1])                    # roof over z0
    s.polygon(b[3], b[2], r1, r0)                    # roof over z1
    s.check_outward()
    return s


def write_obj(solid, path):
    with open(path, "w", newline="\n") as f:
        f.write("# A house: a box with a ridged roof; quads and two pentagons.\no house\n")
        for v in solid.vertices:
            f.write("v %g %g %g\n" % v)
        for polygon in solid.polygons:
            f.write("f " + " ".join(str(i + 1) for i in polygon) + "\n")


def sides():
    """Side k has k points on its middle line: 2k + 2 triangles."""
    s = Solid()
    half = (1.0, 0.75, 0.5)
    # Each side: its axis, its sign, and the two axes across it.
    faces = [(0, 1), (0, -1), (1, 1), (1, -1), (2, 1), (2, -1)]
    for k, (axis, sign) in enumerate(faces, start=1):
        u, v = [a for a in range(3) if a != axis]

        def at(cu, cv):
            p = [0.0, 0.0, 0.0]
            p[axis] = sign * half[axis]
            p[u] = cu * half[u]
            p[v] = cv * half[v]
            return tuple(p)

        corner = {name: s.vertex(at(cu, cv)) for name, cu, cv in
                  (("ll", -1, -1), ("hl", 1, -1), ("hh", 1, 1), ("lh", -1, 1))}
        middle = [s.vertex(at(-1 + 2 * (i + 1) / (k + 1), 0)) for i in range(k)]
        tris = [(corner["ll"], corner["hl"], middle[0])]
        tris += [(corner["hl"], middle[i + 1], middle[i]) for i in range(k - 1)]
        tris += [(corner["hl"], corner["hh"], middle[-1])]
        tris += [(corner["hh"], corner["lh"], middle[-1])]
        tris += [(corner["lh"], middle[i], middle[i + 1]) for i in range(k - 1)]
        tris += [(corner["lh"], corner["ll"], middle[0])]
        out = [0.0, 0.0, 0.0]
        out[axis] = sign
        for t in tris:
            # Wound so it faces out of this side.
            n = newell_normal([s.vertices[i] for i in t])
            s.polygon(*(t if dot(n, out) > 0 else (t[0], t[2], t[1])))
    s.check_outward()
    return s


def write_ascii_ply(solid, path):
    with open(path, "w", newline="\n") as f:
        f.write("ply\nformat ascii 1.0\ncomment six sides: side k has 2k + 2 triangles\n")
        f.write(f"element vertex {len(solid.vertices)}\n")
        f.write("property float x\nproperty float y\nproperty float z\n")
        f.write(f"element face {len(solid.polygons)}\n")
        f.write("property list uchar int vertex_indices\nend_header\n")
        for v in solid.vertices:
            f.write("%g %g %g\n" % v)
        for polygon in solid.polygons:
            f.write(f"{len(polygon)} " + " ".join(map(str, polygon)) + "\n")


def obelisk():
    s = Solid()
    base = [s.vertex((x, y, 0)) for x, y in ((-0.5, -0.5), (0.5, -0.5), (0.5, 0.5), (-0.5, 0.5))]
    top = [s.vertex((x, y, 3)) for x, y in ((-0.5, -0.5), (0.5, -0.5), (0.5, 0.5), (-0.5, 0.5))]
    tip = s.vertex((0, 0, 3.5))
    s.polygon(base[0], base[3], base[2], base[1])
    for i in range(4):
        j = (i + 1) % 4
        s.polygon(base[i], base[j], top[j], top[i])
        s.polygon(top[i], top[j], tip)
    s.check_outward()
    return s


def facet_normal(points):
    n = newell_normal(points)
    length = math.sqrt(dot(n, n))
    return tuple(c / length for c in n)


def write_ascii_stl(solid, path):
    with open(path, "w", newline="\n") as f:
        f.write("solid obelisk\n")
        for t in solid.triangles():
            points = [solid.vertices[i] for i in t]
            f.write("  facet normal %g %g %g\n    outer loop\n" % facet_normal(points))
            for p in points:
                f.write("      vertex %g %g %g\n" % p)
            f.write("    endloop\n  endfacet\n")
        f.write("endsolid obelisk\n")


def write_binary_stl(triangles, path, header=b"solid obelisk, but binary"):
    """triangles: a list of three points each, or a generator with its count first."""
    count = len(triangles)
    with open(path, "wb") as f:
        f.write(header.ljust(80, b"\0"))
        f.write(struct.pack("<I", count))
        for points in triangles:
            f.write(struct.pack("<12fH", *facet_normal(points), *points[0], *points[1],
                                *points[2], 0))


def block_and_pyramid():
    block = Solid()
    c = [block.vertex((x, y, z)) for x in (-0.5, 0.5) for y in (-0.5, 0.5) for z in (-0.5, 0.5)]
    # c index bits: x (4), y (2), z (1)
    for quad in ((0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4),
                 (1, 5, 7, 3)):
        block.polygon(*(c[i] for i in quad))
    block.check_outward()
    pyramid = Solid()
    b = [pyramid.vertex((x, 0, z)) for x, z in ((-0.5, -0.5), (0.5, -0.5), (0.5, 0.5),
                                                  (-0.5, 0.5))]
    apex = pyramid.vertex((0.25, 1, 0))  # off the middle: a mirror image differs
    pyramid.polygon(b[0], b[1], b[2], b[3])
    for i in range(4):
        pyramid.polygon(b[(i + 1) % 4], b[i], apex)
    pyramid.check_outward()
    return block, pyramid


def gltf_mesh(solid, name, data, accessors, views):
    """Appends the solid's positions and indices to data; returns the glTF mesh."""
    positions = b"".join(struct.pack("<3f", *v) for v in solid.vertices)
    indices = b"".join(struct.pack("<3H", *t) for t in solid.triangles())
    first = len(accessors)
    for blob, target in ((positions, 34962), (indices, 34963)):
        while len(data) % 4:
            data.append(0)
        views.append({"buffer": 0, "byteOffset": len(data), "byteLength": len(blob),
                      "target": target})
        data.extend(blob)
    low = [min(v[k] for v in solid.vertices) for k in range(3)]
    high = [max(v[k] for v in solid.vertices) for k in range(3)]
    accessors.append({"bufferView": len(views) - 2, "componentType": 5126,
                      "count": len(solid.vertices), "type": "VEC3", "min": low, "max": high})
    accessors.append({"bufferView": len(views) - 1, "componentType": 5123,
                      "count": 3 * len(list(solid.triangles())), "type": "SCALAR"})
    return {"name": name, "primitives": [{"attributes": {"POSITION": first},
                                          "indices": first + 1}]}


def write_gltf(path, solids, nodes):
    """solids: (name, Solid) pairs, the meshes in order; nodes[0] is the scene's root."""
    data = bytearray()
    accessors = []
    views = []
    meshes = [gltf_mesh(solid, name, data, accessors, views) for name, solid in solids]
    gltf = {
        "asset": {"version": "2.0", "generator": "make_fixtures.py"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": nodes,
        "meshes": meshes,
        "accessors": accessors,
        "bufferViews": views,
        "buffers": [{"byteLength": len(data), "uri": "data:application/octet-stream;base64," +
                     base64.b64encode(bytes(data)).decode("ascii")}],
    }
    with open(path, "w", newline="\n") as f:
        json.dump(gltf, f, indent=1)
        f.write("\n")


def write_scene_gltf(path):
    block, pyramid = block_and_pyramid()
    turn = math.sin(math.radians(22.5)), math.cos(math.radians(22.5))  # 45 degrees about y
    write_gltf(path, [("Block", block), ("Pyramid", pyramid)], [
        {"name": "Root", "scale": [2, 2, 2], "children": [1, 2]},
        {"name": "Left", "translation": [-1, 0, 0], "mesh": 0, "children": [3]},
        {"name": "Right", "translation": [1, -0.5, 0], "rotation": [0, turn[0], 0, turn[1]],
         "scale": [-1, 1, 1], "mesh": 1},
        {"name": "OnTop", "translation": [0, 0.5, 0], "mesh": 1},
    ])


def tent():
    """The pyramid's four sides without its base: open, so no repair can turn it."""
    s = Solid()
    b = [s.vertex((x, 0, z)) for x, z in ((-0.5, -0.5), (0.5, -0.5), (0.5, 0.5), (-0.5, 0.5))]
    apex = s.vertex((0.25, 1, 0))
    for i in range(4):
        s.polygon(b[(i + 1) % 4], b[i], apex)
    s.check_outward()
    return s


def write_mirrored_gltf(path):
    write_gltf(path, [("Tent", tent())], [
        {"name": "Root", "children": [1, 2, 3]},
        {"name": "Plain", "translation": [-1.5, 0, 0], "mesh": 0},
        {"name": "Mirrored", "translation": [0, 0, 0], "scale": [-1, 1, 1], "mesh": 0},
        {"name": "HalfTurned", "translation": [1.5, 1, 0], "scale": [-1, -1, 1], "mesh": 0},
    ])


def write_small(folder):
    os.makedirs(folder, exist_ok=True)
    write_obj(house(), os.path.join(folder, "house.obj"))
    write_ascii_ply(sides(), os.path.join(folder, "sides.ply"))
    tower = obelisk()
    write_ascii_stl(tower, os.path.join(folder, "obelisk_ascii.stl"))
    write_binary_stl([[tower.vertices[i] for i in t] for t in tower.triangles()],
                     os.path.join(folder, "obelisk_binary.stl"))
    write_scene_gltf(os.path.join(folder, "scene.gltf"))
    write_mirrored_gltf(os.path.join(folder, "mirrored.gltf"))


def torus_grid(n):
    """Vertices and outward triangles of a torus of n x n quads, in the x-z plane."""
    big, small = 1.0, 0.4
    vertices = []
    for i in range(n):
        a = 2 * math.pi * i / n
        for j in range(n):
            b = 2 * math.pi * j / n
            r = big + small * math.cos(b)
            vertices.append((r * math.cos(a), small * math.sin(b), r * math.sin(a)))
    triangles = []
    for i in range(n):
        for j in range(n):
            p = i * n + j
            q = ((i + 1) % n) * n + j
            r = ((i + 1) % n) * n + (j + 1) % n
            s = i * n + (j + 1) % n
            triangles.append((p, r, q))
            triangles.append((p, s, r))
    return vertices, triangles


class TorusTriangles:
    """The torus's triangles as three points each, made as they are read."""

    def __init__(self, n):
        self.vertices, self.indices = torus_grid(n)

    def __len__(self):
        return len(self.indices)

    def __iter__(self):
        for t in self.indices:
            yield [self.vertices[i] for i in t]


def write_large(path):
    # 1000 x 1000 x 2 triangles of 50 bytes after an 84-byte head: 100 000 084 bytes.
    write_binary_stl(TorusTriangles(1000), path, header=b"a torus of 2 000 000 triangles")


def write_torus_ply(path, n):
    vertices, triangles = torus_grid(n)
    with open(path, "wb") as f:
        f.write((f"ply\nformat binary_little_endian 1.0\nelement vertex {len(vertices)}\n"
                 "property float x\nproperty float y\nproperty float z\n"
                 f"element face {len(triangles)}\nproperty list uchar int vertex_indices\n"
                 "end_header\n").encode("ascii"))
        f.write(b"".join(struct.pack("<3f", *v) for v in vertices))
        f.write(b"".join(struct.pack("<B3i", 3, *t) for t in triangles))


def instanced_grid(columns, rows, copies, index_format, uri=None):
    """A glTF document of one grid of columns x rows quads placed by `copies`
    nodes, one unit apart along z, and its buffer's bytes. Indices are packed
    as `index_format` ("H" or "I"); the buffer is the file `uri`, or inside the
    document when there is none."""
    positions = b"".join(struct.pack("<3f", x, y, 0.0) for y in range(rows + 1)
                         for x in range(columns + 1))
    corners = []
    for y in range(rows):
        for x in range(columns):
            p = y * (columns + 1) + x
            corners += [p, p + 1, p + columns + 2, p, p + columns + 2, p + columns + 1]
    indices = struct.pack(f"<{len(corners)}{index_format}", *corners)
    data = positions + indices
    if uri is None:
        uri = "data:application/octet-stream;base64," + base64.b64encode(data).decode()
    gltf = {
        "asset": {"version": "2.0"},
        "scene": 0,
        "scenes": [{"nodes": list(range(copies))}],
        "nodes": [{"mesh": 0, "translation": [0, 0, float(i)]} for i in range(copies)],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
        "accessors": [
            {"bufferView": 0, "componentType": 5126, "count": (columns + 1) * (rows + 1),
             "type": "VEC3", "min": [0, 0, 0], "max": [columns, rows, 0]},
            {"bufferView": 1, "componentType": {"H": 5123, "I": 5125}[index_format],
             "count": len(corners), "type": "SCALAR"},
        ],
        "bufferViews": [
            {"buffer": 0, "byteOffset": 0, "byteLength": len(positions)},
            {"buffer": 0, "byteOffset": len(positions), "byteLength": len(indices)},
        ],
        "buffers": [{"byteLength": len(data), "uri": uri}],
    }
    return gltf, data


def write_too_large(path):
    """A 256 x 128 grid (65 536 triangles) placed by 62 nodes: 4 063 232 faces."""
    gltf, data = instanced_grid(256, 128, 62, "I", os.path.basename(path) + ".bin")
    with open(path + ".bin", "wb") as f:
        f.write(data)
    with open(path, "w") as f:
        json.dump(gltf, f)


def scene_seed(flags, meshes, nodes):
    """A seed of tests/fuzz/import_fuzz.cpp's scene: meshes as (corners,
    vertices, faces, name), nodes as (parent, name, 3 x 4 transform in 32nds,
    mesh indices), in the byte layout that file describes."""
    out = bytes([flags, len(meshes) - 1])
    for corners, vertices, faces, name in meshes:
        out += bytes([corners - 1, len(vertices) - 1, len(faces) - 1, len(name)]) + name
        out += b"".join(struct.pack("<3f", *v) for v in vertices)
        out += bytes(i for face in faces for i in face)
    out += bytes([len(nodes) - 1])
    for n, (parent, name, transform, held) in enumerate(nodes):
        out += (bytes([parent]) if n > 0 else b"") + bytes([len(name)]) + name
        out += struct.pack("<12b", *transform) + bytes([len(held), *held])
    return out


def write_import_seeds(folder):
    """The seeds of the import's fuzz target (tests/fuzz/corpus/import)."""
    os.makedirs(folder, exist_ok=True)
    identity = (32, 0, 0, 0, 0, 32, 0, 0, 0, 0, 32, 0)
    mirror = (-32, 0, 0, 16, 0, 32, 0, 0, 0, 0, 32, -8)
    turn = (0, -32, 0, 0, 32, 0, 0, 32, 0, 0, 32, 0)
    tetra = (3, [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1)],
             [(0, 2, 1), (0, 1, 3), (0, 3, 2), (1, 2, 3)], b"tetra")
    grid = torus_grid(3)  # 9 vertices, 18 triangles
    ring = (3, grid[0], grid[1], b"ring")
    lines = (2, [(0, 0, 0), (1, 1, 1), (2, 0, 1)], [(0, 1), (1, 2)], b"")
    seeds = {
        "tetra": scene_seed(0x02, [tetra], [(0, b"root", identity, [0])]),
        "tetra_as_given": scene_seed(0x00, [tetra], [(0, b"", identity, [0])]),
        "mirrored_nodes": scene_seed(0x02 | 0x40, [tetra, ring],
                                     [(0, b"root", identity, []), (0, b"left", mirror, [0, 1]),
                                      (1, b"under left", turn, [1])]),
        "lines_and_faces": scene_seed(0x02 | 0x10 | 0x08, [lines, tetra],
                                      [(0, b"r", identity, [0, 1])]),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    ply = os.path.join(folder, "sides_ply")
    write_ascii_ply(sides(), ply)
    torus = os.path.join(folder, "torus_ply")
    write_torus_ply(torus, 4)
    for path, flags in ((ply, 0x03), (torus, 0x01 | 0x40)):
        with open(path, "rb") as f:
            data = f.read()
        with open(path, "wb") as f:
            f.write(bytes([flags]) + data)


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "import-seeds":
        write_import_seeds(sys.argv[2])
    elif len(sys.argv) >= 3 and sys.argv[1] == "small":
        write_small(sys.argv[2])
    elif len(sys.argv) >= 3 and sys.argv[1] == "large":
        write_large(sys.argv[2])
    elif len(sys.argv) >= 3 and sys.argv[1] == "too-large":
        write_too_large(sys.argv[2])
    elif len(sys.argv) >= 4 and sys.argv[1] == "torus":
        write_torus_ply(sys.argv[2], int(sys.argv[3]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
