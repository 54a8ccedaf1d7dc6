#!/usr/bin/env python3
"""Draws a 16-bit mono WAV file's waveform as a PNG: per column of pixels the
lowest and the highest sample of its stretch of time, with a line at zero;
FROM and TO (seconds) draw only that part of it.
   python3 scripts/wav-picture.py IN.wav OUT.png [WIDTH HEIGHT [FROM TO]]"""
import struct
import sys
import zlib

def main():
    source, target = sys.argv[1], sys.argv[2]
    width = int(sys.argv[3]) if len(sys.argv) > 3 else 640
    height = int(sys.argv[4]) if len(sys.argv) > 4 else 120
    data = open(source, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE" or data[36:40] != b"data":
        sys.exit("not a canonical WAV file: " + source)
    count = struct.unpack_from("<I", data, 40)[0] // 2
    samples = struct.unpack_from("<%dh" % count, data, 44)
    if len(sys.argv) > 6:
        samples = samples[int(float(sys.argv[5]) * 44100):int(float(sys.argv[6]) * 44100)]
        count = len(samples)
    background, zero, wave = (255, 255, 255), (200, 200, 200), (40, 80, 160)
    rows = [[background] * width for _ in range(height)]
    middle = height // 2
    for x in range(width):
        rows[middle][x] = zero
        stretch = samples[x * count // width:(x + 1) * count // width] or (0,)
        low, high = min(stretch), max(stretch)
        top = middle - high * (middle - 2) // 32768
        bottom = middle - low * (middle - 2) // 32768
        for y in range(max(0, top), min(height, bottom + 1)):
            rows[y][x] = wave
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)
    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body))
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    open(target, "wb").write(png)

main()
