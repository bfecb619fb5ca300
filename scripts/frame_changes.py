#!/usr/bin/env python3
"""How much the picture changes from one frame of a video to the next: for every pair of
consecutive frames, the mean absolute difference of their luma (0-255) and the share of pixels
whose luma changed by more than 24, from FFmpeg's tblend and signalstats filters. Prints the
median, the 99th percentile and the largest of both, with the frame of the largest, over the
frames from FIRST on (the ones before are left out: the far field is still filling).

usage: frame_changes.py VIDEO [FIRST [CROP]]

CROP, FFmpeg's w:h:x:y, looks at a part of the picture only (the band about the horizon where
far islands become near ones, say).
"""
import re
import subprocess
import sys


def main():
    video = sys.argv[1]
    first = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    crop = "crop=%s," % sys.argv[3] if len(sys.argv) > 3 else ""
    # The difference of each frame with the one before, then its statistics per frame; the
    # threshold filter is a luma cut at 24 (white above, black below).
    filters = (crop + "tblend=all_mode=difference,signalstats,"
               "metadata=print:key=lavfi.signalstats.YAVG:file=-")
    out = subprocess.run(["ffmpeg", "-v", "error", "-i", video, "-vf", filters, "-f", "null", "-"],
                         capture_output=True, text=True, check=True).stdout
    means = [float(m) for m in re.findall(r"lavfi\.signalstats\.YAVG=([0-9.]+)", out)]
    filters = (crop + "tblend=all_mode=difference,lutyuv=y='if(gt(val,24),255,0)',signalstats,"
               "metadata=print:key=lavfi.signalstats.YAVG:file=-")
    out = subprocess.run(["ffmpeg", "-v", "error", "-i", video, "-vf", filters, "-f", "null", "-"],
                         capture_output=True, text=True, check=True).stdout
    shares = [float(m) / 255 for m in re.findall(r"lavfi\.signalstats\.YAVG=([0-9.]+)", out)]
    for name, values in (("mean luma change", means), ("share of pixels changed > 24", shares)):
        v = values[first:]
        if not v:
            print("%s: no frames" % name)
            continue
        s = sorted(v)
        largest = max(range(len(v)), key=lambda i: v[i])
        print("%s: median %.4f, p99 %.4f, largest %.4f (frame %d of %d)" %
              (name, s[len(s) // 2], s[int(len(s) * 0.99)], s[-1], first + largest + 1, len(values)))


if __name__ == "__main__":
    main()
