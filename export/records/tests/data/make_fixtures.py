#!/usr/bin/env python3
"""Writes one golden block per block type, byte by byte from the protocol's tables, with a note
per field. The records here are the ones the codec test builds; run again after changing them."""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def string(s):
    return s.encode("utf-16-le") + b"\0\0"


def strings(items):
    return struct.pack("<Q", len(items)) + b"".join(string(s) for s in items)


def floats(*values):
    return struct.pack("<%df" % len(values), *values)


def array(fmt, items):
    flat = [v for item in items for v in (item if isinstance(item, tuple) else (item,))]
    return struct.pack("<Q", len(items)) + struct.pack("<%d%s" % (len(flat), fmt), *flat)


def write(name, fields):
    size = sum(len(data) for _, data in fields)
    with open(os.path.join(HERE, name), "w") as out:
        out.write("# %s, %d bytes\n" % (name, size))
        for note, data in fields:
            hexed = " ".join("%02x" % b for b in data) if data else ""
            out.write("%-60s # %s\n" % (hexed, note) if len(hexed) <= 60 else "%s\n%-60s # %s\n" % (hexed, "", note))


write("node_block.hex", [
    ("type 0x1234000F", struct.pack("<I", 0x1234000F)),
    ("name", string("B\u00f8x")),
    ("reservedName", string("")),
    ("objectKey", string("Box_mesh")),
    ("transform rows", floats(1, 0, 0, 0, 0.5, 0, 0, 0, 2, 10, -20, 30.5)),
    ("visibility", struct.pack("<i", 1)),
    ("childNames", strings(["Kid"])),
    ("materialNames", strings(["Red", "Blue"])),
    ("parentName", string("Root")),
    ("isInstance", struct.pack("<B", 0)),
])

write("mesh_block.hex", [
    ("type 0x12340013", struct.pack("<I", 0x12340013)),
    ("name", string("Box_mesh")),
    ("vertices", array("f", [(0, 0, 0), (1, 0, 0), (0, 1, 0)])),
    ("normals", array("f", [(0, 0, 1)])),
    ("mapChannels", array("i", [1, 3])),
    ("faceVertexIndices", array("I", [0, 1, 2])),
    ("faceNormalIndices", array("I", [0, 0, 0])),
    ("faceCount", struct.pack("<I", 1)),
    ("doubleSided", struct.pack("<B", 1)),
    ("channel count", struct.pack("<Q", 2)),
    ("mapVertices of channel 1", array("f", [(0, 0), (1, 0), (0, 1)])),
    ("mapVertices of channel 3", array("f", [(0.25, 0.75)])),
    ("mapFaceIndices of channel 1", array("I", [0, 1, 2])),
    ("mapFaceIndices of channel 3", array("I", [0, 0, 0])),
    ("group count", struct.pack("<Q", 2)),
    ("group faces", array("I", [0])),
    ("group materialId", struct.pack("<H", 3)),
    ("group faces", array("I", [])),
    ("group materialId", struct.pack("<H", 7)),
])

write("material_block.hex", [
    ("type 0x1234000E", struct.pack("<I", 0x1234000E)),
    ("name", string("Red")),
    ("descriptiveName", string("Red (Standard)")),
    ("spare", struct.pack("<Q", 0)),
    ("diffuseColor", floats(1, 0, 0, 0)),
    ("ambientColor", floats(0.125, 0.125, 0.125, 0)),
    ("selfIllumColor and amount", floats(0, 0, 0, 0.5)),
    ("specularColor", floats(0.75, 0.75, 0.75, 0)),
    ("shininess", floats(25)),
    ("spare", struct.pack("<I", 0)),
    ("spare", struct.pack("<Q", 0)),
    ("transparency", floats(0.25)),
    ("diffuseMap", string("Checker")),
    ("ambientMap", string("")),
    ("bumpMap", string("Bumps")),
    ("opacityMap", string("")),
    ("selfIllumMap", string("")),
    ("specularLevelMap", string("")),
    ("materialDocumentPath", string("")),
])

write("texture_map_block.hex", [
    ("type 0x1234000B", struct.pack("<I", 0x1234000B)),
    ("name", string("Checker")),
    ("descriptiveName", string("Checker (Bitmap)")),
    ("imagePath", string("/tex/checker.png")),
    ("hasOffset", struct.pack("<B", 0)),
    ("offsetU, offsetV", struct.pack("<dd", 0.5, -0.25)),
    ("hasTiling", struct.pack("<B", 0)),
    ("tilingU, tilingV", struct.pack("<dd", 2, 3)),
    ("hasRotation", struct.pack("<B", 0)),
    ("rotation", struct.pack("<d", 0)),
    ("wrapU, wrapV", struct.pack("<II", 1, 2)),
])

write("file_info_block.hex", [
    ("type 0x12340001", struct.pack("<I", 0x12340001)),
    ("fileInfoCode", struct.pack("<i", 7)),
    ("versionText", string("1.0")),
    ("fileName", string("scene.zrn")),
    ("fileText2", string("")),
    ("fileText3", string("")),
    ("fileText4", string("")),
    ("timeText", string("2024-01-02 03:04:05")),
    ("fileText6", string("")),
    ("fileText7", string("")),
    ("fileText8", string("x")),
])

write("solid_body_block.hex", [
    ("type 0x12340004", struct.pack("<I", 0x12340004)),
    ("path", string("/tmp/x/QVX_interm_0.iwbrep")),
    ("key", string("Body")),
])

write("export_settings_block.hex", [
    ("type 0x12340009", struct.pack("<I", 0x12340009)),
    ("unit code", struct.pack("<i", 5)),
    ("format code", struct.pack("<i", 12)),
    ("UV-origin flag", struct.pack("<i", 1)),
])

write("end_block.hex", [
    ("type 0x1234000D", struct.pack("<I", 0x1234000D)),
    ("reserved byte", struct.pack("<B", 0)),
])
