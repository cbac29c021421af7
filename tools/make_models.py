#!/usr/bin/env python3
"""Writes the sample models in models/: a cube, a stepped block with concave
detail and a castle (the demo model), in the text scene format the effect reads.

Coordinates are the file's own: right-handed with Z up. Every face is emitted
counter-clockwise seen from outside, checked against the outward direction it
was built for, so that back faces are culled once the reader exchanges Y and Z.
"""
import math
import os
import sys


def cross(u, v):
    return (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])


def sub(p, q):
    return tuple(a - b for a, b in zip(p, q))


def dot(u, v):
    return sum(a * b for a, b in zip(u, v))


class Mesh:
    def __init__(self, name):
        self.name = name
        self.vertices = []
        self.faces = []

    def vertex(self, p):
        if p not in self.vertices:
            self.vertices.append(p)
        return self.vertices.index(p)

    def triangle(self, a, b, c, outward):
        ia, ib, ic = (self.vertex(p) for p in (a, b, c))
        n = cross(sub(b, a), sub(c, a))
        facing = dot(n, outward)
        if facing == 0:
            sys.exit(f"{self.name}: degenerate or edge-on face {a} {b} {c}")
        self.faces.append((ia, ib, ic) if facing > 0 else (ia, ic, ib))

    def quad(self, a, b, c, d, outward):
        self.triangle(a, b, c, outward)
        self.triangle(a, c, d, outward)


def cube(half):
    m = Mesh("Cube")
    h = half
    corners = {(sx, sy, sz): (sx * h, sy * h, sz * h) for sx in (-1, 1) for sy in (-1, 1) for sz in (-1, 1)}
    for axis in range(3):
        for side in (-1, 1):
            u, v = [i for i in range(3) if i != axis]

            def corner(su, sv):
                k = [0, 0, 0]
                k[axis], k[u], k[v] = side, su, sv
                return corners[tuple(k)]

            # The four corners in order around the face.
            a, b, c, d = corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1)
            outward = tuple(side if i == axis else 0 for i in range(3))
            m.quad(a, b, c, d, outward)
    return m


def stepped(depth):
    """Three steps in the XZ profile, extruded along Y."""
    m = Mesh("Steps")
    profile = [(-90, -60), (90, -60), (90, -20), (30, -20), (30, 20), (-30, 20), (-30, 60), (-90, 60)]
    slabs = [(-90, 90, -60, -20), (-90, 30, -20, 20), (-90, -30, 20, 60)]
    y0, y1 = -depth, depth
    for x0, x1, z0, z1 in slabs:
        for y, outward in ((y0, (0, -1, 0)), (y1, (0, 1, 0))):
            m.quad((x0, y, z0), (x1, y, z0), (x1, y, z1), (x0, y, z1), outward)
    area = sum(p[0] * q[1] - q[0] * p[1] for p, q in zip(profile, profile[1:] + profile[:1]))
    for p, q in zip(profile, profile[1:] + profile[:1]):
        dx, dz = q[0] - p[0], q[1] - p[1]
        nx, nz = (dz, -dx) if area > 0 else (-dz, dx)
        m.quad((p[0], y0, p[1]), (q[0], y0, q[1]), (q[0], y1, q[1]), (p[0], y1, p[1]), (nx, 0, nz))
    return m


def rounded(x, y, z):
    # Corners shared by several parts must come out as the same vertex.
    return (round(x, 3), round(y, 3), round(z, 3))


def prism(m, base, z0, z1, top=True, open_sides=()):
    """An upright prism over a convex base given counter-clockwise as (x, y) corners.
    Side i runs from corner i to corner i + 1; sides in open_sides are left out
    where they lie inside another part. The bottom is never seen from above."""
    n = len(base)
    for i, ((ax, ay), (bx, by)) in enumerate(zip(base, base[1:] + base[:1])):
        if i not in open_sides:
            m.quad(rounded(ax, ay, z0), rounded(bx, by, z0), rounded(bx, by, z1), rounded(ax, ay, z1),
                   (by - ay, ax - bx, 0))
    if top:
        for i in range(1, n - 1):
            m.triangle(rounded(*base[0], z1), rounded(*base[i], z1), rounded(*base[i + 1], z1), (0, 0, 1))


def spire(m, base, z, height):
    """A pointed roof over a convex base at height z."""
    cx = sum(x for x, _ in base) / len(base)
    cy = sum(y for _, y in base) / len(base)
    for (ax, ay), (bx, by) in zip(base, base[1:] + base[:1]):
        outward = ((ax + bx) / 2 - cx, (ay + by) / 2 - cy, 0.1)
        m.triangle(rounded(ax, ay, z), rounded(bx, by, z), rounded(cx, cy, z + height), outward)


def regular(cx, cy, r, n, phase):
    return [(cx + r * math.cos(phase + 2 * math.pi * i / n), cy + r * math.sin(phase + 2 * math.pi * i / n))
            for i in range(n)]


def square(cx, cy, half):
    return [(cx - half, cy - half), (cx + half, cy - half), (cx + half, cy + half), (cx - half, cy + half)]


def strip(p, q, half, t0, t1):
    """The rectangle 2 * half wide over the part t0..t1 of the segment p -> q.
    Sides: 0 on the right of p -> q, 1 the end at t1, 2 on the left, 3 the end at t0."""
    dx, dy = q[0] - p[0], q[1] - p[1]
    length = math.hypot(dx, dy)
    nx, ny = -dy / length * half, dx / length * half
    ax, ay, bx, by = p[0] + dx * t0, p[1] + dy * t0, p[0] + dx * t1, p[1] + dy * t1
    return [(ax - nx, ay - ny), (bx - nx, by - ny), (bx + nx, by + ny), (ax + nx, ay + ny)]


def battlements(m, p, q, half, z0, z1, count):
    """count merlons spread along p -> q, each as long as the gap after it."""
    for i in range(count):
        t = (i + 0.5) / count
        prism(m, strip(p, q, half, t - 0.25 / count, t + 0.25 / count), z0, z1)


def castle():
    """A round curtain wall of eight spired towers with battlements, a gate at
    the front (-Y) and a keep with a spired turret off its centre, so that the
    turn shows. Z = 0 is the ground."""
    m = Mesh("Castle")
    towers, ring, tower_r, tower_h, roof_h = 8, 120, 17, 38, 22
    wall_half, wall_h = 5, 24
    keep, keep_h, turret, turret_h = 28, 72, 9, 22
    corners = regular(0, 0, ring, towers, math.pi / towers - math.pi / 2)
    for cx, cy in corners:
        prism(m, regular(cx, cy, tower_r, 8, math.pi / 8), 0, tower_h, top=False)
        spire(m, regular(cx, cy, tower_r + 3, 8, math.pi / 8), tower_h, roof_h)
    for p, q in zip(corners, corners[1:] + corners[:1]):
        # The walls start inside the towers, whose sides hide their ends.
        s = 0.92 * tower_r / math.dist(p, q)
        if (p[1] + q[1]) / 2 < -0.8 * ring:  # the front wall, with the gate in its middle fifth
            prism(m, strip(p, q, wall_half, s, 0.4), 0, wall_h, open_sides=(3,))
            prism(m, strip(p, q, wall_half, 0.6, 1 - s), 0, wall_h, open_sides=(1,))
            prism(m, strip(p, q, wall_half, 0.4, 0.6), wall_h - 10, wall_h)
        else:
            prism(m, strip(p, q, wall_half, s, 1 - s), 0, wall_h, open_sides=(1, 3))
        # Merlons on the outer edge; the outside is on the right of p -> q.
        inset = strip(p, q, wall_half - 1.5, s, 1 - s)
        battlements(m, inset[0], inset[1], 1.5, wall_h, wall_h + 6, 5)
    prism(m, square(0, 0, keep), 0, keep_h)
    inner = square(0, 0, keep - 2)
    for p, q in zip(inner, inner[1:] + inner[:1]):
        battlements(m, p, q, 2, keep_h, keep_h + 8, 4)
    c = keep - turret - 4
    prism(m, square(c, c, turret), keep_h, keep_h + turret_h, top=False)
    spire(m, square(c, c, turret + 2), keep_h + turret_h, roof_h)
    return m


def number(v):
    return f"{v:.6f}".rstrip("0").rstrip(".")


def mesh_text(m):
    lines = [f'Named object: "{m.name}"', f"Tri-mesh, Vertices: {len(m.vertices)}     Faces: {len(m.faces)}", "Vertex list:"]
    for i, (x, y, z) in enumerate(m.vertices):
        lines.append(f"Vertex {i}:  X: {number(x)}     Y: {number(y)}     Z: {number(z)}")
    lines.append("Face list:")
    for i, (a, b, c) in enumerate(m.faces):
        lines.append(f"Face {i}:    A:{a} B:{b} C:{c} AB:1 BC:1 CA:1")
        lines.append("Smoothing:  1")
    return lines


def write(path, lines):
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def scene_header(ambient, camera=None):
    """The ambient light and, for a camera (position, target), a light and that camera."""
    lines = [f"Ambient light color: Red={ambient} Green={ambient} Blue={ambient}", ""]
    if camera is not None:
        (px, py, pz), (tx, ty, tz) = camera
        lines += ['Named object: "Light01"', "Direct light", "Position:  X: -300 Y: -400 Z: 500",
                  "Light color: Red=1 Green=1 Blue=1", "",
                  'Named object: "Camera01"', "Camera (FOV 45.00 degrees)",
                  f"Position:  X: {px} Y: {py} Z: {pz}", f"Target:  X: {tx} Y: {ty} Z: {tz}",
                  "Bank angle: 0 degrees", ""]
    return lines


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "models")
    write(os.path.join(out, "cube.asc"), scene_header(0.3) + mesh_text(cube(80)))
    steps_camera = ((500, -1000, 700), (0, 0, 0))
    write(os.path.join(out, "steps.asc"), scene_header(0.2, steps_camera) + mesh_text(stepped(40)))
    # Close and above the front gate: the effect's lens is wide, and from here
    # every corner of the castle stays inside 640 x 480 all the way round.
    castle_camera = ((0, -160, 102), (0, 0, -14))
    write(os.path.join(out, "castle.asc"), scene_header(0.2, castle_camera) + mesh_text(castle()))


if __name__ == "__main__":
    main()
