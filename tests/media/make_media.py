#!/usr/bin/env python3
"""Writes the small media files the media tests play (run from this folder; needs sox, ffmpeg).

tune.mid   a format-0 MIDI file: four quarter notes at 240 beats a minute (about 1 s)
tune.rmi   the same wrapped in a RIFF "RMID" form
beep.wav   0.3 s of 660 Hz, 8 kHz mono
cut.wav    beep.wav cut in its data (the header claims more than there is)
clip.mp4   1 s of a 64 x 48 test picture; cut.mp4 its first 1500 bytes (no index)
junk.mid   bytes that are no MIDI file
spin.gif   three 8 x 8 frames (red, lime, blue) looping; cut.gif the same cut short
"""
import os, struct, subprocess, sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from midi_file import smf, var_len


def midi(notes, division=96, tempo=250000):
    events = b"\x00\xC0\x00"
    for note in notes:
        events += b"\x00" + bytes([0x90, note, 100]) + var_len(division) + bytes([0x80, note, 0])
    return smf(events, division, tempo)


tune = midi([60, 64, 67, 72])
open("tune.mid", "wb").write(tune)
data = b"data" + struct.pack("<I", len(tune)) + tune + (b"\x00" if len(tune) & 1 else b"")
open("tune.rmi", "wb").write(b"RIFF" + struct.pack("<I", 4 + len(data)) + b"RMID" + data)
open("junk.mid", "wb").write(b"this is not a tune\n" * 4)
subprocess.run(["sox", "-n", "-r", "8000", "-c", "1", "-b", "16", "beep.wav", "synth", "0.3", "sine", "660", "vol", "0.5"], check=True)
wav = open("beep.wav", "rb").read()
open("cut.wav", "wb").write(wav[:44 + 200])
subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1",
                "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "veryfast", "clip.mp4"], check=True)
open("cut.mp4", "wb").write(open("clip.mp4", "rb").read()[:1500])
# spin.gif: three 8 x 8 frames (red, lime, blue), 50 ms each, looping; cut.gif: its first bytes.
subprocess.run(["convert", "-delay", "5", "-size", "8x8", "xc:#FF0000", "xc:#00FF00", "xc:#0000FF", "-loop", "0",
                "spin.gif"], check=True)
gif = open("spin.gif", "rb").read()
open("cut.gif", "wb").write(gif[:len(gif) * 2 // 3])
