#!/usr/bin/env python3
"""Checks a video's decoded frames against polyscene's pictures of them.

  video_frames.py rgb RAW W H BACKGROUND TGA...
      RAW holds the video decoded to rgb24, one frame per TGA, in order: each
      frame must equal its picture with the clear colour (magenta, alpha 0)
      made BACKGROUND (RRGGBB) and every other pixel as drawn.
  video_frames.py gif GIF TGA...
      each GIF frame's palette indices must equal the 8-bit TGA (shapetool
      convert --depth 8 of the composited picture), and the palette its map.
"""
import sys

from PIL import GifImagePlugin, Image

CLEAR = (255, 0, 255, 0)


def composited(path, background):
    picture = Image.open(path).convert("RGBA")
    sky = (int(background[0:2], 16), int(background[2:4], 16), int(background[4:6], 16))
    return b"".join(bytes(sky if p == CLEAR else p[:3]) for p in picture.getdata())


def check_rgb(raw, width, height, background, pictures):
    data = open(raw, "rb").read()
    size = width * height * 3
    if len(data) != size * len(pictures):
        sys.exit(f"{raw}: {len(data) // size} frames of {width}x{height}, want {len(pictures)}")
    for n, path in enumerate(pictures):
        if data[n * size:(n + 1) * size] != composited(path, background):
            sys.exit(f"frame {n} differs from {path} composited on {background}")


def check_gif(gif, pictures):
    GifImagePlugin.LOADING_STRATEGY = GifImagePlugin.LoadingStrategy.RGB_AFTER_DIFFERENT_PALETTE_ONLY
    video = Image.open(gif)
    if video.n_frames != len(pictures):
        sys.exit(f"{gif}: {video.n_frames} frames, want {len(pictures)}")
    for n, path in enumerate(pictures):
        video.seek(n)
        want = Image.open(path)
        if video.mode != "P" or want.mode != "P":
            sys.exit(f"frame {n}: modes {video.mode} and {want.mode}, want palette indices")
        if "transparency" in video.info:
            sys.exit(f"frame {n} has a transparent index")
        if video.tobytes() != want.tobytes():
            sys.exit(f"frame {n}: indices differ from {path}")
        if video.getpalette()[:768] != want.getpalette()[:768]:
            sys.exit(f"frame {n}: palette differs from {path}")


if sys.argv[1] == "rgb":
    check_rgb(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5], sys.argv[6:])
else:
    check_gif(sys.argv[2], sys.argv[3:])
