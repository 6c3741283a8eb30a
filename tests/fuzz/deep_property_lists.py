#!/usr/bin/env python3
"""Writes property lists nested as deep and spread as wide as fit the program's read limits into
the folder given: arrays in arrays, a binary one of 120,000 levels (under 1 MiB) and an XML one of
200,000 levels (3 MB); binary arrays of 900,000 references to one value and to one empty
dictionary (which a writer that compares each container with every other one takes minutes to write
there), and one of a few thousand references to one large data object; so that the fuzzer starts
from inputs that size."""
import struct
import sys
from pathlib import Path


def listing(objects, ref_width):
    """A binary list of the objects' bytes, object 0 on top, offsets 4 bytes wide."""
    data = bytearray(b"bplist00")
    offsets = []
    for obj in objects:
        offsets.append(len(data))
        data += obj
    table = len(data)
    for offset in offsets:
        data += struct.pack(">I", offset)
    data += bytes(6) + bytes([4, ref_width]) + struct.pack(">QQQ", len(objects), 0, table)
    return bytes(data)


def binary(depth):
    objects = [bytes([0xA1]) + (i + 1).to_bytes(3, "big") for i in range(depth - 1)] + [bytes([0xA0])]
    return listing(objects, 3)


def wide_binary(count, value):
    """One array of count one-byte references to object 1, value."""
    return listing([bytes([0xAF, 0x12]) + struct.pack(">I", count) + bytes([1]) * count, value], 1)


def xml(depth):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">' + "<array>" * depth +
            "</array>" * depth + "</plist>\n").encode()


folder = Path(sys.argv[1])
folder.mkdir(parents=True, exist_ok=True)
(folder / "deep-binary.plist").write_bytes(binary(120_000))
(folder / "deep-xml.plist").write_bytes(xml(200_000))
(folder / "wide-binary.plist").write_bytes(wide_binary(900_000, bytes([0x09])))
(folder / "wide-empty-dicts.plist").write_bytes(wide_binary(900_000, bytes([0xD0])))
(folder / "wide-shared-data.plist").write_bytes(wide_binary(5_000, bytes([0x4F, 0x12]) + struct.pack(">I", 400_000) +
                                                           bytes(400_000)))
