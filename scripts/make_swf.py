#!/usr/bin/env python3
"""Writes small Flash movies (uncompressed SWF, player version 8, ActionScript 2) for the demo
publication and the tests of the Flash object.

Each frame fills the stage with one colour. Frame 1 sets the movie variables; the last frame
can send one command to the page (fscommand), only when a movie variable is "1" if --when is
given. --flood N makes frame 1 send N commands. --truncate N cuts the file after N bytes.

  make_swf.py OUT.swf --colors ff0000,0000ff --fps 4 --var message=hello \
      --command 'ludora=GotoPage "Fin"' --when go
"""
import argparse
import struct


class Bits:
    def __init__(self):
        self.bits = []

    def ub(self, n, v):
        self.bits += [(v >> i) & 1 for i in range(n - 1, -1, -1)]

    def sb(self, n, v):
        self.ub(n, v + (1 << n) if v < 0 else v)

    def bytes(self):
        b = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(int("".join(map(str, b[i:i + 8])), 2) for i in range(0, len(b), 8))


def signed_bits(*values):
    n = 1
    while not all(-(1 << (n - 1)) <= v < (1 << (n - 1)) for v in values):
        n += 1
    return n


def rect(xmax, ymax):
    n = signed_bits(0, xmax, 0, ymax)
    b = Bits()
    b.ub(5, n)
    for v in (0, xmax, 0, ymax):
        b.sb(n, v)
    return b.bytes()


def tag(code, body=b""):
    if len(body) < 63:
        return struct.pack("<H", (code << 6) | len(body)) + body
    return struct.pack("<HI", (code << 6) | 0x3F, len(body)) + body


def shape(char_id, rgb, tw, th):
    """DefineShape: one rectangle of the stage's size, filled with rgb."""
    body = struct.pack("<H", char_id) + rect(tw, th) + bytes([1, 0x00]) + bytes(rgb) + bytes([0])
    b = Bits()
    b.ub(4, 1)
    b.ub(4, 0)
    b.ub(6, 0b000101)      # style change: fill style 1, move to
    b.ub(5, 1)
    b.sb(1, 0)
    b.sb(1, 0)
    b.ub(1, 1)

    def line(d, vertical):
        n = signed_bits(d)
        b.ub(2, 0b11)
        b.ub(4, n - 2)
        b.ub(1, 0)
        b.ub(1, 1 if vertical else 0)
        b.sb(n, d)

    line(tw, False)
    line(th, True)
    line(-tw, False)
    line(-th, True)
    b.ub(6, 0)             # end of shape
    return tag(2, body + b.bytes())


def place(char_id, move):
    flags = 0x02 | 0x04 | (0x01 if move else 0)
    return tag(26, bytes([flags]) + struct.pack("<HH", 1, char_id) + b"\x00")


def z(text):
    return text.encode("cp1252") + b"\0"


def push(*items):
    body = b""
    for it in items:
        if isinstance(it, int):
            body += b"\x07" + struct.pack("<i", it)
        else:
            body += b"\x00" + z(it)
    return b"\x96" + struct.pack("<H", len(body)) + body


GETVAR, SETVAR, EQUALS, NOT, LESS, ADD = b"\x1c", b"\x1d", b"\x49", b"\x12", b"\x48", b"\x47"


def jump_if(offset):
    return b"\x9d" + struct.pack("<Hh", 2, offset)


def jump(offset):
    return b"\x99" + struct.pack("<Hh", 2, offset)


def fscommand(command, args):
    body = z("FSCommand:" + command) + z(args)
    return b"\x83" + struct.pack("<H", len(body)) + body


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--colors", default="ff0000,0000ff")
    ap.add_argument("--fps", type=float, default=4)
    ap.add_argument("--size", default="200x150")
    ap.add_argument("--var", action="append", default=[], help="name=value set in frame 1")
    ap.add_argument("--command", help="name=args sent by the last frame")
    ap.add_argument("--when", help="the last frame sends its command only when this variable is 1")
    ap.add_argument("--flood", type=int, default=0, help="frame 1 sends this many commands")
    ap.add_argument("--stop", action="store_true", help="the last frame stops the movie")
    ap.add_argument("--truncate", type=int, default=0)
    a = ap.parse_args()

    w, h = (int(v) for v in a.size.split("x"))
    tw, th = w * 20, h * 20
    colors = [bytes.fromhex(c) for c in a.colors.split(",")]
    tags = tag(69, struct.pack("<I", 0)) + tag(9, bytes([255, 255, 255]))
    for i, rgb in enumerate(colors):
        tags += shape(i + 1, rgb, tw, th) + place(i + 1, i > 0)
        code = b""
        if i == 0:
            for assignment in a.var:
                name, value = assignment.split("=", 1)
                code += push(name, value) + SETVAR
            if a.flood:
                # i = 0; while (i < N) { fscommand("flood", i); i = i + 1 }
                send = push("FSCommand:flood", "i") + GETVAR + b"\x9a\x01\x00\x00"
                step = push("i", "i") + GETVAR + push(1) + ADD + SETVAR
                test = push("i") + GETVAR + push(a.flood) + LESS + NOT
                body = send + step
                loop = test + jump_if(len(body) + 5) + body
                loop += jump(-(len(loop) + 5))
                code += push("i", 0) + SETVAR + loop
        if i == len(colors) - 1:
            if a.command:
                name, args = a.command.split("=", 1)
                send = fscommand(name, args)
                if a.when:
                    send = push(a.when) + GETVAR + push("1") + EQUALS + NOT + jump_if(len(send)) + send
                code += send
            if a.stop:
                code += b"\x07"
        if code:
            tags += tag(12, code + b"\0")
        tags += tag(1)
    tags += tag(0)
    rate = int(round(a.fps * 256))
    body = rect(tw, th) + struct.pack("<HH", rate, len(colors)) + tags
    swf = b"FWS" + bytes([8]) + struct.pack("<I", 8 + len(body)) + body
    if a.truncate:
        swf = swf[:a.truncate]
    with open(a.out, "wb") as f:
        f.write(swf)


if __name__ == "__main__":
    main()
