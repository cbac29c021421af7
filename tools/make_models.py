#!/usr/bin/env python3
"""Writes the sample models in models/: a cube and a stepped block with
concave detail, in the text scene format the effect reads.

Coordinates are the file's own: right-handed with Z up. Every face is emitted
counter-clockwise seen from outside, checked against the outward direction it
was built for, so that back faces are culled once the reader exchanges Y and Z.
"""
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


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "models")
    write(os.path.join(out, "cube.asc"), ["Ambient light color: Red=0.3 Green=0.3 Blue=0.3", ""] + mesh_text(cube(80)))
    steps = ["Ambient light color: Red=0.2 Green=0.2 Blue=0.2", "",
             'Named object: "Light01"', "Direct light", "Position:  X: -300 Y: -400 Z: 500",
             "Light color: Red=1 Green=1 Blue=1", "",
             'Named object: "Camera01"', "Camera (FOV 45.00 degrees)",
             "Position:  X: 500 Y: -1000 Z: 700", "Target:  X: 0 Y: 0 Z: 0", "Bank angle: 0 degrees", ""]
    write(os.path.join(out, "steps.asc"), steps + mesh_text(stepped(40)))


if __name__ == "__main__":
    main()
