#!/usr/bin/env python3
"""Writes the media of the demo's "Médias" page into examples/demo (needs sox, ffmpeg and
ImageMagick; not needed to build or test).

narration.wav  a short chime announcing the page (1.2 s, 11 kHz mono)
air.mid        a little tune that the page loops (format 0, 8 s)
film.mp4       3 s of a moving test picture, 160 x 120
roue.gif       a turning coloured wheel, 12 frames of 48 x 48
"""
import math, os, subprocess

from midi_file import smf, var_len

os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "demo"))


def midi(notes, division=96, tempo=500000):
    # Flute melody on channel 0, a bass note held under each bar on channel 1.
    events = b"\x00\xC0\x49\x00\xC1\x20"
    for i, (note, beats) in enumerate(notes):
        length = int(division * beats)
        bass = i % 4 == 0
        if bass:
            events += b"\x00" + bytes([0x91, 36 + note % 12, 70])
        events += b"\x00" + bytes([0x90, note, 96]) + var_len(length) + bytes([0x80, note, 0])
        if i % 4 == 3:
            events += b"\x00" + bytes([0x81, 36 + notes[i - 3][0] % 12, 0])
    return smf(events, division, tempo)


tune = [(72, 1), (74, 1), (76, 1), (72, 1), (72, 1), (74, 1), (76, 1), (72, 1),
        (76, 1), (77, 1), (79, 2), (76, 1), (77, 1), (79, 2)]
open("air.mid", "wb").write(midi(tune))
subprocess.run(["sox", "-n", "-r", "11025", "-c", "1", "-b", "16", "narration.wav",
                "synth", "0.4", "sine", "660", "sine", "880", ":", "synth", "0.8", "sine", "990",
                "fade", "0", "0", "0.5", "vol", "0.6"], check=True)
subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=10:duration=3",
                "-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-pix_fmt", "yuv420p", "-c:v", "libx264",
                "-preset", "veryfast", "-crf", "30", "-c:a", "aac", "-b:a", "32k", "-shortest", "film.mp4"], check=True)
frames = []
for i in range(12):
    def wedge(start):
        x1, y1 = 24 + 22 * math.cos(math.radians(start)), 24 + 22 * math.sin(math.radians(start))
        x2, y2 = 24 + 22 * math.cos(math.radians(start + 90)), 24 + 22 * math.sin(math.radians(start + 90))
        return f"path 'M 24,24 L {x1:.1f},{y1:.1f} A 22,22 0 0,1 {x2:.1f},{y2:.1f} Z'"
    frames += ["(", "-size", "48x48", "xc:none", "-fill", "#E03030", "-draw", wedge(i * 30),
               "-fill", "#3050E0", "-draw", wedge(i * 30 + 180), "-fill", "#F0C020",
               "-draw", "circle 24,24 24,30", ")"]
subprocess.run(["convert", "-delay", "8", "-dispose", "background"] + frames + ["-loop", "0", "roue.gif"], check=True)
