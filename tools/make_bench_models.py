#!/usr/bin/env python3
"""Writes the benchmark models: tori of about 1 000, 50 000 and 500 000 faces,
each as a text scene file (.asc, what the effect reads) and as a Wavefront OBJ
file with the same vertices, the same number texts and the same faces.

    make_bench_models.py OUT_DIR [small|medium|large ...]

With no size named, all three are written. A file that already exists with
the current generator's content stamp is left alone, so the benchmark script
can call this on every run.

Coordinates are the file's own: right-handed with Z up. The torus turns about
its own axis along Y, so the reader's vertical axis (the file's Z) lies in the
ring's plane and the one-degree turns of the frame pass show it from changing
sides. Every face is wound counter-clockwise seen from outside.
"""
import math
import os
import sys

# rings x sides quads, two faces each; the ring is about three times as long
# as the tube's cross-section, so 3:1 keeps the quads close to square.
SIZES = {
    "small": (39, 13),     # 1 014 faces
    "medium": (274, 91),   # 49 868 faces
    "large": (866, 289),   # 500 548 faces
}
RING_RADIUS = 120.0
TUBE_RADIUS = 40.0
STAMP = "bench-torus v1"


def torus(rings, sides):
    vertices = []
    for r in range(rings):
        u = 2.0 * math.pi * r / rings
        for s in range(sides):
            v = 2.0 * math.pi * s / sides
            w = RING_RADIUS + TUBE_RADIUS * math.cos(v)
            vertices.append((f"{w * math.cos(u):.4f}", f"{TUBE_RADIUS * math.sin(v):.4f}",
                             f"{w * math.sin(u):.4f}"))
    faces = []
    for r in range(rings):
        r1 = (r + 1) % rings
        for s in range(sides):
            s1 = (s + 1) % sides
            a, b, c, d = r * sides + s, r1 * sides + s, r1 * sides + s1, r * sides + s1
            faces.append((a, b, c))
            faces.append((a, c, d))
    return vertices, orient(vertices, faces)


def orient(vertices, faces):
    """Winds every face counter-clockwise seen from outside the tube."""
    out = []
    for a, b, c in faces:
        p = [tuple(float(t) for t in vertices[i]) for i in (a, b, c)]
        centre = [sum(q[k] for q in p) / 3.0 for k in range(3)]
        ring = math.hypot(centre[0], centre[2])
        axis = (centre[0] * RING_RADIUS / ring, 0.0, centre[2] * RING_RADIUS / ring)
        outward = [centre[k] - axis[k] for k in range(3)]
        e1 = [p[1][k] - p[0][k] for k in range(3)]
        e2 = [p[2][k] - p[0][k] for k in range(3)]
        n = (e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
             e1[0] * e2[1] - e1[1] * e2[0])
        facing = sum(n[k] * outward[k] for k in range(3))
        if facing == 0:
            sys.exit(f"edge-on face {a} {b} {c}")
        out.append((a, b, c) if facing > 0 else (a, c, b))
    return out


def asc_text(vertices, faces):
    lines = [f"; {STAMP}", "Ambient light color: Red=0.3 Green=0.3 Blue=0.3", "",
             'Named object: "Camera01"', "Camera (FOV 45.00 degrees)",
             "Position:  X: 0 Y: -900 Z: 400", "Target:  X: 0 Y: 0 Z: 0", "",
             'Named object: "Torus"',
             f"Tri-mesh, Vertices: {len(vertices)}     Faces: {len(faces)}", "Vertex list:"]
    for i, (x, y, z) in enumerate(vertices):
        lines.append(f"Vertex {i}:  X: {x}     Y: {y}     Z: {z}")
    lines.append("Face list:")
    for i, (a, b, c) in enumerate(faces):
        lines.append(f"Face {i}:    A:{a} B:{b} C:{c} AB:1 BC:1 CA:1")
        lines.append("Smoothing:  1")
    return "\n".join(lines) + "\n"


def obj_text(vertices, faces):
    lines = [f"# {STAMP}", "o Torus"]
    lines.extend(f"v {x} {y} {z}" for x, y, z in vertices)
    lines.extend(f"f {a + 1} {b + 1} {c + 1}" for a, b, c in faces)
    return "\n".join(lines) + "\n"


def current(path):
    try:
        with open(path, encoding="ascii") as f:
            return STAMP in f.readline()
    except OSError:
        return False


def write(path, text):
    part = path + ".part"
    with open(part, "w", encoding="ascii", newline="\n") as f:
        f.write(text)
    os.replace(part, path)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    names = sys.argv[2:] or list(SIZES)
    os.makedirs(out, exist_ok=True)
    for name in names:
        if name not in SIZES:
            sys.exit(f"unknown size {name}: one of {', '.join(SIZES)}")
        asc = os.path.join(out, f"torus-{name}.asc")
        obj = os.path.join(out, f"torus-{name}.obj")
        if current(asc) and current(obj):
            continue
        vertices, faces = torus(*SIZES[name])
        write(obj, obj_text(vertices, faces))
        write(asc, asc_text(vertices, faces))
        print(f"{asc}: {len(vertices)} vertices, {len(faces)} faces")


if __name__ == "__main__":
    main()
