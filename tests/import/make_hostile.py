#!/usr/bin/env python3
"""Writes small model files made to break a reader: each one crashes it,
makes it take far more memory than the file's size calls for, or holds it
up. The import must end each with exit status 1 and a message, within its
limits, and leave the disk as it was.

    make_hostile.py DIR     every file below into DIR
    make_hostile.py slow FILE N
                            an OBJ of N x N x 2 triangles, for reads that
                            take a while (a stop or a time limit in the middle)

    mtl_map_first.obj   its .mtl gives a texture map before any material
    self_instance.dae   a Collada node whose <instance_node> names itself
    deep_nodes.dae      10 000 Collada nodes, each inside the last
    node_chain.gltf     100 000 glTF nodes, each the child of the last
    huge_stride.dae     a Collada accessor with a stride of 1 000 000
    many_faces.off      45 bytes that declare 10^9 faces
    float_in_p.dae      one token that is no integer in a <p> of indices
    huge_in_p.dae       1e30 in a <p> of indices
    word_in_p.dae       a word in a <p> of indices
    huge_chunk.glb      48 bytes whose JSON chunk claims 4 GiB
    child_twice.gltf    41 levels of glTF nodes, each listing its child twice
    many_rows.ply       a binary PLY header stating 10^9 vertices, 20 bytes after it
    many_rows_text.ply  an ASCII PLY stating 10^6 faces of lists, one line after it
    many_triangles.stl  a binary STL stating 10^8 triangles and holding one
    instanced.gltf      one mesh of 100 000 triangles placed by 640 nodes
                        (64 000 000 triangles placed, 1.7 MB)
"""

import base64
import json
import os
import struct
import sys

import make_fixtures

TRIANGLE = [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0)]


def write(folder, name, data):
    mode = "wb" if isinstance(data, bytes) else "w"
    with open(os.path.join(folder, name), mode) as f:
        f.write(data)


def obj_triangle(mtllib=None):
    head = f"mtllib {mtllib}\n" if mtllib else ""
    return head + "".join(f"v {x} {y} {z}\n" for x, y, z in TRIANGLE) + "usemtl a\nf 1 2 3\n"


def collada(library_nodes, scene_nodes, geometries=""):
    return f"""<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit meter="1"/><up_axis>Y_UP</up_axis></asset>
  <library_geometries>{geometries}</library_geometries>
  <library_nodes>{library_nodes}</library_nodes>
  <library_visual_scenes>
    <visual_scene id="scene">{scene_nodes}</visual_scene>
  </library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
"""


def collada_triangle(stride=3, p="0 1 2"):
    return f"""<geometry id="tri"><mesh>
  <source id="pos"><float_array id="pos-array" count="9">0 0 0 1 0 0 0 1 0</float_array>
    <technique_common><accessor source="#pos-array" count="3" stride="{stride}">
      <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
    </accessor></technique_common></source>
  <vertices id="verts"><input semantic="POSITION" source="#pos"/></vertices>
  <triangles count="1"><input semantic="VERTEX" source="#verts" offset="0"/><p>{p}</p></triangles>
</mesh></geometry>"""


def deep_nodes(levels):
    return "<node>" * levels + '<instance_geometry url="#tri"/>' + "</node>" * levels


def gltf(nodes, extra=None):
    data = struct.pack("<9f", *[c for v in TRIANGLE for c in v])
    doc = {
        "asset": {"version": "2.0"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": nodes,
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
        "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                       "min": [0, 0, 0], "max": [1, 1, 0]}],
        "bufferViews": [{"buffer": 0, "byteLength": len(data)}],
        "buffers": [{"byteLength": len(data),
                     "uri": "data:application/octet-stream;base64,"
                            + base64.b64encode(data).decode()}],
    }
    doc.update(extra or {})
    return json.dumps(doc)


def node_chain(n):
    nodes = [{"children": [i + 1]} for i in range(n - 1)] + [{"mesh": 0}]
    return gltf(nodes)


def child_twice(levels):
    nodes = [{"children": [i + 1, i + 1]} for i in range(levels - 1)] + [{"mesh": 0}]
    return gltf(nodes)


def instanced(columns=250, rows=200, copies=640):
    """A grid of columns x rows quads, its buffer inside, under `copies` nodes."""
    gltf, _ = make_fixtures.instanced_grid(columns, rows, copies, "H")
    return json.dumps(gltf)


def huge_chunk_glb():
    json_header = struct.pack("<II", 0xFFFFFFF0, 0x4E4F534A)  # "JSON"
    body = b'{"asset":{"version":"2.0"}} ' + b" " * 0
    data = json_header + body
    data = data[: 48 - 12]
    return struct.pack("<4sII", b"glTF", 2, 48) + data.ljust(36, b" ")


def many_faces_off():
    text = "OFF\n3 1000000000 0\n0 0 0\n1 0 0\n0 1 0\n"
    return text[:45].ljust(45)


def many_rows_ply():
    header = ("ply\nformat binary_little_endian 1.0\nelement vertex 1000000000\n"
              "property float x\nproperty float y\nproperty float z\nend_header\n")
    return header.encode() + bytes(20)


def many_rows_text_ply():
    return ("ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
            "property float z\nelement face 1000000\nproperty list uchar int vertex_indices\n"
            "end_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n")


def many_triangles_stl():
    return b"binary".ljust(80, b" ") + struct.pack("<I", 100_000_000) + bytes(50)


def write_all(folder):
    os.makedirs(folder, exist_ok=True)
    write(folder, "mtl_map_first.mtl", "map_Kd texture.png\nnewmtl a\nKd 1 1 1\n")
    write(folder, "mtl_map_first.obj", obj_triangle("mtl_map_first.mtl"))
    write(folder, "self_instance.dae",
          collada('<node id="loop"><instance_node url="#loop"/></node>',
                  '<node id="top"><instance_node url="#loop"/></node>'))
    write(folder, "deep_nodes.dae", collada("", deep_nodes(10_000), collada_triangle()))
    write(folder, "node_chain.gltf", node_chain(100_000))
    write(folder, "huge_stride.dae",
          collada("", '<node><instance_geometry url="#tri"/></node>', collada_triangle(1_000_000)))
    write(folder, "many_faces.off", many_faces_off())
    write(folder, "float_in_p.dae",
          collada("", '<node><instance_geometry url="#tri"/></node>',
                  collada_triangle(p="0 1 2.5")))
    for name, token in (("huge_in_p.dae", "1e30"), ("word_in_p.dae", "abc")):
        write(folder, name, collada("", '<node><instance_geometry url="#tri"/></node>',
                                    collada_triangle(p="0 1 " + token)))
    write(folder, "huge_chunk.glb", huge_chunk_glb())
    write(folder, "child_twice.gltf", child_twice(41))
    write(folder, "many_rows.ply", many_rows_ply())
    write(folder, "many_rows_text.ply", many_rows_text_ply())
    write(folder, "many_triangles.stl", many_triangles_stl())
    write(folder, "instanced.gltf", instanced())


def write_slow(path, n):
    with open(path, "w") as f:
        for i in range(n + 1):
            f.write("".join(f"v {i} {j} {(i * j) % 7}\n" for j in range(n + 1)))
        for i in range(n):
            row = []
            for j in range(n):
                a = i * (n + 1) + j + 1
                b, c, d = a + 1, a + n + 1, a + n + 2
                row.append(f"f {a} {b} {d}\nf {a} {d} {c}\n")
            f.write("".join(row))


def main():
    if len(sys.argv) == 2:
        write_all(sys.argv[1])
    elif len(sys.argv) == 4 and sys.argv[1] == "slow":
        write_slow(sys.argv[2], int(sys.argv[3]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
