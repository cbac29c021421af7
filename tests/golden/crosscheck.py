#!/usr/bin/env python3
"""Cross-checks the stored golden frames against a second, independent model of
the wire-frame pipeline written in plain Python: its own model-file parsing,
rotation, camera, projection, facing test and line stepping.

    crosscheck.py MODELS_DIR GOLDEN_DIR

Frames are 80 x 60, frame n turned n degrees, drawn green on black. Exits 1
and names the first differing pixel when a stored frame disagrees.
"""
import math
import os
import re
import struct
import sys
import zlib

WIDTH, HEIGHT = 80, 60
FRAMES = (1, 30, 60, 90)
COLOR = 0x00FF00


def f32(v):
    return struct.unpack("f", struct.pack("f", v))[0]


def trunc_int(v):
    """Truncation toward zero, saturated to int32; NaN gives 0."""
    if v != v:
        return 0
    if math.isinf(v):
        return 2**31 - 1 if v > 0 else -2**31
    return max(-2**31, min(2**31 - 1, math.trunc(v)))


def div_trunc(num, den):
    q = abs(num) // abs(den)
    return q if (num >= 0) == (den > 0) else -q


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def parse_model(text):
    """Meshes as (vertices, faces) plus the first camera, in scene coordinates."""
    number = r"(-?[0-9.]+(?:[eE][-+]?[0-9]+)?)"
    meshes = []
    for block in text.split("Tri-mesh,")[1:]:
        vertices = [(f32(float(x)), f32(float(z)), f32(float(y))) for x, y, z in
                    re.findall(r"Vertex\s+\d+:\s*X:\s*" + number + r"\s*Y:\s*" + number + r"\s*Z:\s*" + number, block)]
        faces = [tuple(int(i) for i in m) for m in re.findall(r"Face\s+\d+:\s*A:(\d+)\s*B:(\d+)\s*C:(\d+)", block)]
        meshes.append((vertices, faces))
    cam = re.search(r"Camera.*?Position:\s*X:\s*" + number + r"\s*Y:\s*" + number + r"\s*Z:\s*" + number +
                    r".*?Target:\s*X:\s*" + number + r"\s*Y:\s*" + number + r"\s*Z:\s*" + number, text, re.S)
    if cam:
        p = [f32(float(v)) for v in cam.groups()]
        camera = ((p[0], p[2], p[1]), (p[3], p[5], p[4]))
    else:
        camera = ((0.0, 0.0, 1024.0), (0.0, 0.0, 0.0))
    return meshes, camera


def unit(v):
    length = math.sqrt(sum(c * c for c in v))
    return tuple(f32(c / length) for c in v)


def face_normal(a, b, c):
    e1 = [b[i] - a[i] for i in range(3)]
    e2 = [c[i] - a[i] for i in range(3)]
    n = (e1[2] * e2[1] - e1[1] * e2[2], e1[0] * e2[2] - e1[2] * e2[0], e1[1] * e2[0] - e1[0] * e2[1])
    return unit(n)


def basis(eye, target):
    f = unit(tuple(f32(target[i] - eye[i]) for i in range(3)))
    u = (-f[0] * f[1], 1 - f[1] * f[1], -f[1] * f[2])
    length = f32(math.sqrt(sum(c * c for c in u)))
    up = tuple(f32(c / length) for c in u)
    right = (f32(up[1] * f[2] - up[2] * f[1]), f32(up[2] * f[0] - up[0] * f[2]), f32(up[0] * f[1] - up[1] * f[0]))
    return f, up, right


def turn(points, s, c):
    """One degree about the vertical axis, in place: (x, z) -> (z s + x c, z c - x s)."""
    for i, (x, y, z) in enumerate(points):
        points[i] = (f32(z * s + x * c), y, f32(z * c - x * s))


def draw_line(frame, p, q):
    if not all(0 <= v[0] < WIDTH and 0 <= v[1] < HEIGHT for v in (p, q)):
        return
    major, minor = (1, 0) if abs(p[1] - q[1]) > abs(p[0] - q[0]) else (0, 1)
    start, end = (p, q) if p[major] <= q[major] else (q, p)
    run = end[major] - start[major]
    step = 0 if run == 0 else div_trunc((end[minor] - start[minor]) * 65536, run)
    acc = start[minor] * 65536
    for m in range(start[major], end[major] + 1):
        point = [0, 0]
        point[major], point[minor] = m, acc >> 16
        frame[point[1] * WIDTH + point[0]] = COLOR
        acc += step


def render(meshes, camera, frames):
    eye, target = camera
    forward, up, right = basis(eye, target)
    s, c = f32(math.sin(1 * 3.141592654 / 180)), f32(math.cos(1 * 3.141592654 / 180))
    state = [(list(v), [face_normal(v[a], v[b], v[cc]) for a, b, cc in f], f) for v, f in meshes]
    out = {}
    for n in range(1, max(frames) + 1):
        frame = [0] * (WIDTH * HEIGHT)
        for vertices, normals, faces in state:
            turn(vertices, s, c)
            turn(normals, s, c)
            view, screen = [], []
            for w in vertices:
                d = [w[i] - eye[i] for i in range(3)]
                v = tuple(f32(d[2] * axis[2] + d[1] * axis[1] + d[0] * axis[0]) for axis in (right, up, forward))
                view.append(v)
                if v[2] > 0:
                    screen.append((WIDTH // 2 - trunc_int(v[0] / v[2] * -256), HEIGHT // 2 - trunc_int(v[1] / v[2] * 256)))
                else:
                    screen.append(None)
            for (a, b, cc), normal in zip(faces, normals):
                work = [f32(eye[i] - vertices[a][i]) for i in range(3)]
                facing = normal[2] * work[2] + normal[1] * work[1] + normal[0] * work[0]
                if facing > 0 and all(view[i][2] > 0 for i in (a, b, cc)):
                    for p, q in ((a, b), (b, cc), (cc, a)):
                        draw_line(frame, screen[p], screen[q])
        if n in frames:
            out[n] = frame
    return out


def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, color_type = header[:4]
    assert depth == 8 and color_type == 2, "expected 8-bit RGB"
    raw, stride, rows, prev = zlib.decompress(idat), width * 3, [], bytearray(width * 3)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b, c = prev[i], prev[i - 3] if i >= 3 else 0
            pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
            line[i] = (line[i] + pred) & 0xFF
        rows.append(line)
        prev = line
    return width, height, [(r[i] << 16) | (r[i + 1] << 8) | r[i + 2] for r in rows for i in range(0, stride, 3)]


def main():
    models_dir, golden_dir = sys.argv[1], sys.argv[2]
    failed = False
    for model in ("cube", "steps"):
        meshes, camera = parse_model(open(os.path.join(models_dir, model + ".asc")).read())
        for n, frame in render(meshes, camera, FRAMES).items():
            path = os.path.join(golden_dir, f"{model}-{n:03d}.png")
            width, height, stored = read_png(path)
            assert (width, height) == (WIDTH, HEIGHT), path
            diff = [i for i in range(WIDTH * HEIGHT) if stored[i] != frame[i]]
            if diff:
                i = diff[0]
                print(f"{path}: {len(diff)} pixels differ, first at ({i % WIDTH}, {i // WIDTH})")
                failed = True
            else:
                print(f"{path}: matches ({sum(p != 0 for p in frame)} lit pixels)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
