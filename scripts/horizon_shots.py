#!/usr/bin/env python3
"""Screenshots of the far field: the program started at the start position with the Horizon
switch on, looking level (heading 0, pitch 0) from each of the heights given, after enough
frames for the far field to be made. Writes OUT/height-H.png and prints each place code.

usage: horizon_shots.py PROGRAM DATA_DIR OUT_DIR [FRAMES] [HEIGHT...]
"""
import os
import struct
import subprocess
import sys
import zlib

ALPHABET = "0123456789ABCDEFGHJKMNPQRSTVWXYZ"
HORIZON_TAG = 20  # the place code's tag of the Horizon switch


def base32(data):
    text, buffer, bits = "", 0, 0
    for b in data:
        buffer = (buffer << 8) | b
        bits += 8
        while bits >= 5:
            text += ALPHABET[(buffer >> (bits - 5)) & 31]
            bits -= 5
    if bits > 0:
        text += ALPHABET[(buffer << (5 - bits)) & 31]
    return text


def place_code(x, z, height, heading=0.0, pitch=0.0):
    """World 0 with the default settings but the Horizon switch on."""
    payload = bytes([0])  # world seed 0 as a zigzag varint
    payload += struct.pack("<5f", x, z, height, heading, pitch)
    payload += bytes([HORIZON_TAG, 1])
    prefix = b"N1-"
    crc = zlib.crc32(payload, zlib.crc32(prefix)) & 0xFFFFFFFF
    return prefix.decode() + base32(payload + struct.pack("<I", crc))


def main():
    program, data, out = sys.argv[1:4]
    frames = int(sys.argv[4]) if len(sys.argv) > 4 else 900
    heights = [float(h) for h in sys.argv[5:]] or [20.0, 100.0, 500.0]
    os.makedirs(out, exist_ok=True)
    for h in heights:
        code = place_code(16.0, 16.0, h)
        shot = os.path.abspath(os.path.join(out, "height-%g.png" % h))
        subprocess.run([os.path.abspath(program), "--place", code, "--screenshot", shot,
                        "--frames", str(frames)], cwd=data, check=True)
        print("%s  %s" % (shot, code))


if __name__ == "__main__":
    main()
