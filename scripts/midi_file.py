"""A small standard MIDI file writer for the media generators (format 0, one track)."""
import struct


def var_len(n):
    """A variable-length quantity: 7 bits a byte, the high bit set on all but the last."""
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return bytes(out)


def smf(events, division, tempo):
    """A format-0 file of one track: the tempo (microseconds a beat), then the events (delta-timed
    bytes), then the end of the track."""
    track = b"\x00\xFF\x51\x03" + tempo.to_bytes(3, "big") + events + b"\x00\xFF\x2F\x00"
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, division) + b"MTrk" + struct.pack(">I", len(track)) + track
