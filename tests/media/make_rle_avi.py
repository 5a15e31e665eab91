#!/usr/bin/env python3
"""Writes an AVI of Microsoft RLE pictures (8 bits, 64 x 48, 10 a second): five red, then five
blue, without sound. ffmpeg has no encoder for it, so the media tests make it with this.
Usage: make_rle_avi.py OUT.avi"""
import struct, sys

W, H, FPS = 64, 48, 10


def chunk(tag, data):
    return tag + struct.pack("<I", len(data)) + data + (b"\0" if len(data) & 1 else b"")


def lst(kind, data):
    return chunk(b"LIST", kind + data)


def rle_frame(index):
    rows = b"".join(bytes([W, index, 0, 0]) for _ in range(H))  # a run of the row, end of line
    return rows[:-2] + b"\x00\x01"  # the last line ends the picture


palette = bytearray(256 * 4)
palette[4:8] = bytes([0, 0, 255, 0])   # 1: red (blue, green, red, reserved)
palette[8:12] = bytes([255, 0, 0, 0])  # 2: blue
frames = [rle_frame(1)] * 5 + [rle_frame(2)] * 5

avih = struct.pack("<IIIIIIIIII4I", 1000000 // FPS, 0, 0, 0x10, len(frames), 0, 1, 0, W, H, 0, 0, 0, 0)
strh = b"vids" + b"mrle" + struct.pack("<IHHIIIIIIIIhhhh", 0, 0, 0, 0, 1, FPS, 0, len(frames), 0, 0xFFFFFFFF, 0, 0, 0, W, H)
strf = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 8, 1, 0, 0, 0, 256, 0) + bytes(palette)
hdrl = lst(b"hdrl", chunk(b"avih", avih) + lst(b"strl", chunk(b"strh", strh) + chunk(b"strf", strf)))
movi_data = b""
index = b""
for f in frames:
    index += b"00dc" + struct.pack("<III", 0x10, 4 + len(movi_data), len(f))
    movi_data += chunk(b"00dc", f)
movi = lst(b"movi", movi_data)
body = b"AVI " + hdrl + movi + chunk(b"idx1", index)
open(sys.argv[1], "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)
