#!/usr/bin/env python3
"""A far island as it becomes a near one, frame by frame. Films a fixed flight with the Horizon
switch on: the straight --autopilot flight from the start (16, 16), heading 0, six units above
the sea, drawn offline (so every frame is the same on any machine) into OUT_DIR/handover.mp4 at
640 x 360 with --crf 0 (lossless: the luma compared below is the picture's own). The island
ahead on the left reaches the near field's end in frames 84 to 120; in the box it crosses
(240 x 36 pixels from the left edge, rows 176 to 211) the script measures, for every frame,
how much the picture changed since the frame before: the mean absolute luma change (0-255) and
the share of the box's pixels whose luma changed by more than 24. It prints both frame by frame
over the hand-over, then the largest of them against those of the ordinary frames before it
(frames 40 to 83: the same island in the box, still a far one, coming closer). As the island
comes closer, it moves faster in the picture and every change grows; so the script also gives
each frame's change over the median of the three frames before it and the three after: steady
motion is near 1, a pop stands out above it. The near field fades into the far one over a
stretch of its depth of view, which the island crosses from about frame 40 on: `--handover 10-170`
looks for a pop over the whole film.

usage: handover_changes.py PROGRAM DATA_DIR OUT_DIR [--box W:H:X:Y] [--handover A-B]
                           [--ordinary A-B]

A frame's number counts from 0; its change is against frame number - 1. Needs FFmpeg's command
line tool (make test installs it).
"""
import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from horizon_shots import place_code  # noqa: E402  (the Horizon switch's place code)

WIDTH, HEIGHT = 640, 360
SECONDS = 6  # frames 0 to 179 at 30 a second


def span(text):
    a, b = text.split("-")
    return int(a), int(b)


def film(program, data, video):
    code = place_code(16.0, 16.0, 6.0)
    subprocess.run([os.path.abspath(program), "--place", code, "--autopilot", str(SECONDS),
                    "--video", video, "--crf", "0", "--size", "%dx%d" % (WIDTH, HEIGHT)],
                   cwd=data, check=True, stdout=subprocess.DEVNULL)


def box_frames(video, box):
    """The box's luma, frame by frame, as bytes."""
    w, h = int(box.split(":")[0]), int(box.split(":")[1])
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", video, "-vf", "crop=" + box, "-f",
                          "rawvideo", "-pix_fmt", "gray", "-"],
                         capture_output=True, check=True).stdout
    size = w * h
    return [raw[i:i + size] for i in range(0, len(raw) - size + 1, size)]


def changes(frames):
    """For frame i >= 1: (mean absolute luma change, share of pixels changed by more than 24)."""
    out = [None]
    for a, b in zip(frames, frames[1:]):
        d = [abs(x - y) for x, y in zip(a, b)]
        out.append((sum(d) / len(d), sum(1 for v in d if v > 24) / len(d)))
    return out


def spikes(values):
    """For frame i: its value over the median of the three frames before it and the three
    after: how far a change stands out of the motion around it (1 for steady motion)."""
    out = [None] * len(values)
    for i in range(4, len(values) - 3):
        around = sorted(values[i - 3:i] + values[i + 1:i + 4])
        middle = (around[2] + around[3]) / 2
        out[i] = values[i] / middle if middle > 0 else None
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("data")
    parser.add_argument("out")
    parser.add_argument("--box", default="240:36:0:176")
    parser.add_argument("--handover", type=span, default=(84, 120))
    parser.add_argument("--ordinary", type=span, default=(40, 83))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    video = os.path.abspath(os.path.join(args.out, "handover.mp4"))
    film(args.program, args.data, video)
    c = changes(box_frames(video, args.box))
    last = len(c) - 1
    print("%s: %d frames, box %s" % (video, len(c), args.box))
    a, b = args.handover
    means = [0.0] + [v[0] for v in c[1:]]
    shares = [0.0] + [v[1] for v in c[1:]]
    rises = spikes(means)
    series = (("mean luma change", means), ("share of pixels changed > 24", shares),
              ("mean change over its neighbours'", rises))
    for name, values in series:
        hand = [(values[i], i) for i in range(max(1, a), min(b, last) + 1)
                if values[i] is not None]
        lo, hi = args.ordinary
        ordinary = sorted(values[i] for i in range(max(1, lo), min(hi, last) + 1)
                          if values[i] is not None)
        if not hand or not ordinary:
            print("%s: no frames in the windows" % name)
            continue
        if name == series[0][0]:
            print("frame  mean luma change  share changed > 24  over its neighbours'")
            for i in range(max(1, a), min(b, last) + 1):
                print("%5d  %16.3f  %18.4f  %21s" % (i, means[i], shares[i], "-" if rises[i] is None
                                                      else "%.2f" % rises[i]))
        top, at = max(hand)
        print("%s: hand-over largest %.4f (frame %d); ordinary frames %d-%d: median %.4f, "
              "largest %.4f" % (name, top, at, lo, hi, ordinary[len(ordinary) // 2],
                                ordinary[-1]))


if __name__ == "__main__":
    main()
