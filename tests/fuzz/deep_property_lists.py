#!/usr/bin/env python3
"""Writes property lists nested as deep as fit the program's read limits into the folder given:
arrays in arrays, a binary one of 120,000 levels (under 1 MiB) and an XML one of 200,000 levels
(3 MB), so that the fuzzer starts from inputs that size."""
import struct
import sys
from pathlib import Path


def binary(depth):
    objects = [bytes([0xA1]) + (i + 1).to_bytes(3, "big") for i in range(depth - 1)] + [bytes([0xA0])]
    data = bytearray(b"bplist00")
    offsets = []
    for obj in objects:
        offsets.append(len(data))
        data += obj
    table = len(data)
    for offset in offsets:
        data += struct.pack(">I", offset)
    data += bytes(6) + bytes([4, 3]) + struct.pack(">QQQ", len(objects), 0, table)
    return bytes(data)


def xml(depth):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">' + "<array>" * depth +
            "</array>" * depth + "</plist>\n").encode()


folder = Path(sys.argv[1])
folder.mkdir(parents=True, exist_ok=True)
(folder / "deep-binary.plist").write_bytes(binary(120_000))
(folder / "deep-xml.plist").write_bytes(xml(200_000))
