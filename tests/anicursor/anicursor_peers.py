#!/usr/bin/python3
"""gdk-pixbuf's ANI loader and Pillow as the judges of the animated cursor translator.

Animated cursors are built here from icon frames (cursors and icons that icotool makes, of
one and of several images): with a seq and a rate chunk and without, with an unknown chunk of
odd size (and its pad byte) before the frame list, with an INFO list. Which frame and image
decoding gives is judged from the file's bytes: frame 0 of the frame list without --image,
frame N with --image N, and of the frame's icon the largest image by each entry's own header
(area, then depth, the first of equals).

gdk-pixbuf shows frame 0 as the file's still image (its static image, and what a pixbuf made
from the file holds) and the frames of the steps in turn, each for its rate; its ICO reader
picks an image of a frame by its own rule, so the frames built here have their largest image
deepest too. Our first frame must equal gdk-pixbuf's still, pixel for pixel (alpha included),
and our --image of the frame each step shows must equal gdk-pixbuf's animation at that step,
whose delay must be the step's rate in jiffies of 1/60 s. Each frame's embedded icon or cursor,
taken out of the file by its chunk, is read with Pillow at its largest image (a cursor read as
the icon it holds), and our --image N must equal that too, and so must each PNG that --image
all -o DIR writes (named after the file, the frame and its largest image's size).
--identify --json must list the frames, each frame's images as their own headers give them
with a cursor's hotspots from its directory, and the steps with their frames and rates.

Usage: anicursor_peers.py --translate PATH --addons DIR [--keep DIR]
"""

import io
import json
import os
import shutil
import struct
import subprocess
import sys

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import peers  # noqa: E402  what every peer-oracle script shares
from peers import ICOTOOL, MAGIC, run  # noqa: E402


def chunk(cid, data):
    return cid + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


def animated_cursor(frames, rates=None, sequence=None, rate=10, extra=b""):
    steps = len(sequence) if sequence else len(frames)
    body = b"ACON" + chunk(b"anih", struct.pack("<9I", 36, len(frames), steps, 0, 0, 0, 0, rate,
                                                1 | (2 if sequence else 0)))
    if rates:
        body += chunk(b"rate", struct.pack("<%dI" % len(rates), *rates))
    if sequence:
        body += chunk(b"seq ", struct.pack("<%dI" % len(sequence), *sequence))
    body += extra + chunk(b"LIST", b"fram" + b"".join(chunk(b"icon", f) for f in frames))
    return b"RIFF" + struct.pack("<I", len(body)) + body


def frames_of(data):
    """The icon chunks of the first frame list, read as the RIFF rules have them."""
    def walk(start, end):
        at = start
        while at + 8 <= end:
            cid, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
            yield cid, at + 8, size
            at += 8 + size + (size & 1)
    for cid, at, size in walk(12, len(data)):
        if cid == b"LIST" and data[at:at + 4] == b"fram":
            return [data[a:a + s] for c, a, s in walk(at + 4, at + size) if c == b"icon"]
    return []


def sequence_of(data):
    """(steps' frames, steps' rates) as the bytes give them."""
    header, sequence, rates = None, None, None
    at = 12
    while at + 8 <= len(data):
        cid, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        if cid == b"anih":
            header = struct.unpack("<9I", body[:36])
        elif cid == b"seq ":
            sequence = list(struct.unpack("<%dI" % (size // 4), body[:size // 4 * 4]))
        elif cid == b"rate":
            rates = list(struct.unpack("<%dI" % (size // 4), body[:size // 4 * 4]))
        at += 8 + size + (size & 1)
    frames = len(frames_of(data))
    steps = sequence if sequence is not None else list(range(frames))
    return steps, [rates[i] if rates and i < len(rates) else header[7] for i in range(len(steps))]


def largest_entry(icon):
    entries = peers.icon_entries(icon)
    return peers.largest_entry(entries)


def pixbuf_as_bits(pixbuf):
    width, height = pixbuf.get_width(), pixbuf.get_height()
    channels, stride = pixbuf.get_n_channels(), pixbuf.get_rowstride()
    data = pixbuf.get_pixels()
    pixels = []
    for y in range(height):
        for x in range(width):
            p = data[y * stride + x * channels:y * stride + x * channels + channels]
            r, g, b, a = (p[0], p[1], p[2], p[3] if channels == 4 else 255)
            pixels.append(MAGIC if a == 0 else (b, g, r, a))
    return width, height, pixels


def image_as_bits(image):
    image = image.convert("RGBA")
    width, height = image.size
    return width, height, [MAGIC if a == 0 else (b, g, r, a) for r, g, b, a in image.getdata()]


def pillow_frame(icon):
    """Pillow's reading of the icon's largest entry. A cursor is read as the icon it holds:
    its type 1, and each entry's hotspot fields the planes and bit count of its image, which
    Pillow reads the image by."""
    data = bytearray(icon)
    if data[2] == 2:
        data[2] = 1
        for entry in peers.icon_entries(icon):
            struct.pack_into("<HH", data, 6 + 16 * entry.index + 4, 1, entry.depth)
    entry = largest_entry(bytes(data))
    with Image.open(io.BytesIO(bytes(data))) as image:
        image.size = (entry.listed_width, entry.listed_height)
        image.load()
        return image_as_bits(image)


def problems_of(ours, peer, name):
    return peers.differences((ours[0], ours[1]), ours[2], (peer[0], peer[1]), peer[2],
                             names=("ours", name))


def picture(side, seed):
    image = Image.new("RGBA", (side, side))
    for y in range(side):
        for x in range(side):
            alpha = 0 if (x + y + seed) % 9 == 0 else 255 if (x ^ y) % 5 else 90
            image.putpixel((x, y), ((x * 31 + seed * 70) % 256, (y * 17 + seed * 3) % 256,
                                    (x * y * seed) % 256, alpha))
    return image


def build_frames(work):
    """Cursors of one 32-bit image of 32 pixels with hotspots, a cursor of a 16-pixel 8-bit
    and a 32-pixel 32-bit image, and an icon of 24- and 48-pixel 32-bit images."""
    def png(side, seed):
        path = os.path.join(work, "f%d-%d.png" % (side, seed))
        picture(side, seed).save(path)
        return path

    def made(name, args):
        path = os.path.join(work, name)
        run([ICOTOOL, "-c", "-o", path] + args)
        with open(path, "rb") as source:
            return source.read()

    frames = [made("c%d.cur" % seed, ["--cursor", "-X", str(seed), "-Y", str(2 * seed),
                                      png(32, seed)]) for seed in range(1, 4)]
    frames.append(made("two.cur", ["--cursor", "-X", "1", "-Y", "1", "-b", "8", png(16, 7),
                                   "-b", "32", png(32, 8)]))
    frames.append(made("icon.ico", [png(24, 9), png(48, 10)]))
    return frames


def cases(frames):
    """(name, file, whether gdk-pixbuf reads it)."""
    info = chunk(b"LIST", b"INFO" + chunk(b"INAM", b"Busy\0") + chunk(b"IART", b"Quorven\0"))
    return [
        ("a sequence and rates", animated_cursor(frames[:3], rates=[6, 12, 30, 12],
                                                 sequence=[2, 0, 1, 0]), True),
        ("frames in order at one rate", animated_cursor(frames[:3], rate=9), True),
        # An icon chunk of odd size (a byte behind the cursor file) and its pad byte, and a
        # title of odd size.
        ("odd sizes and pad bytes", animated_cursor([frames[1] + b"\x01", frames[3]],
                                                    extra=info), True),
        ("an icon frame and an INFO list", animated_cursor([frames[4], frames[0]], extra=info,
                                                           rates=[20, 40]), True),
        # gdk-pixbuf refuses a chunk of the form that it does not know; the RIFF rules skip it.
        ("an unknown chunk of odd size", animated_cursor([frames[2], frames[3]],
                                                         extra=chunk(b"junk", b"\x07" * 7)),
         False),
    ]


def check(translate, addons, name, data, gdk, work, report, pixbuf):
    path = os.path.join(work, "case.ani")
    with open(path, "wb") as out:
        out.write(data)
    ours = os.path.join(work, "ours.png")

    def decode(image=None):
        args = ([] if image is None else ["--image", str(image)]) + [path, ours]
        done = subprocess.run([translate, "--addons", addons] + args, capture_output=True,
                              text=True)
        if done.returncode:
            raise RuntimeError(done.stderr.strip())
        with Image.open(ours) as image_file:
            return image_as_bits(image_file)

    frames = frames_of(data)
    steps, rates = sequence_of(data)
    if not gdk:
        try:
            pixbuf.Pixbuf.new_from_file(path)
            problems = ["gdk-pixbuf now reads it: judge it by gdk-pixbuf too"]
        except Exception:  # noqa: BLE001  its refusal is what is looked for
            problems = []
        report.record(name, "gdk-pixbuf refuses it", problems)
    else:
        check_with_gdk_pixbuf(decode, path, steps, rates, name, report, pixbuf)

    # Pillow reads each frame's icon.
    for index, icon in enumerate(frames):
        report.record(name, "frame %d as Pillow reads its icon" % index,
                      problems_of(decode(index), pillow_frame(icon), "Pillow's"))

    done = subprocess.run([translate, "--addons", addons, "--identify", "--json", path],
                          capture_output=True, text=True)
    report.record(name, "--identify --json", [done.stderr.strip()] if done.returncode else
                  listing_problems(json.loads(done.stdout)[0], frames, steps, rates))

    # --image all: one PNG per frame, each Pillow's reading of its icon.
    folder = os.path.join(work, "every-frame")
    shutil.rmtree(folder, ignore_errors=True)
    os.mkdir(folder)
    done = subprocess.run([translate, "--addons", addons, "--image", "all", "-o", folder, path],
                          capture_output=True, text=True)
    problems = [done.stderr.strip()] if done.returncode else []
    for index, icon in enumerate(frames):
        entry = largest_entry(icon)
        written = os.path.join(folder, "case-%d-%dx%d.png" % (index, entry.width, entry.height))
        if not os.path.exists(written):
            problems.append("no %s among %s" % (os.path.basename(written), os.listdir(folder)))
            continue
        with Image.open(written) as image:
            problems += problems_of(image_as_bits(image), pillow_frame(icon), "Pillow's")
    if len(os.listdir(folder)) != len(frames):
        problems.append("%d files for %d frames" % (len(os.listdir(folder)), len(frames)))
    report.record(name, "--image all as Pillow reads each frame", problems)


def listing_problems(listed, frames, steps, rates):
    """The listing of an animated cursor against its bytes: the frames, each frame's images
    as their own headers give them with a cursor's hotspots, the steps and their rates, and
    frame 0 the one a conversion gives."""
    problems = []
    if listed.get("image_count") != len(frames) or len(listed.get("frames", [])) != len(frames):
        problems.append("lists %s frames, the file holds %d" % (listed.get("image_count"),
                                                                len(frames)))
    for index, (ours, icon) in enumerate(zip(listed.get("frames", []), frames)):
        theirs = [{key: image[key] for key in ("width", "height", "depth", "hotspot")}
                  for image in peers.listed_images(icon)]
        if ours["images"] != theirs:
            problems.append("frame %d lists %s, its icon holds %s" % (index, ours["images"],
                                                                       theirs))
    got = [(step["frame"], step["jiffies"]) for step in listed.get("steps", [])]
    if got != list(zip(steps, rates)):
        problems.append("steps %s, the file's %s" % (got, list(zip(steps, rates))))
    if listed.get("default_image") != 0:
        problems.append("a conversion gives frame %s, not 0" % listed.get("default_image"))
    return problems


def check_with_gdk_pixbuf(decode, path, steps, rates, name, report, pixbuf):
    # gdk-pixbuf's still image is frame 0.
    still = pixbuf.Pixbuf.new_from_file(path)
    report.record(name, "frame 0 as gdk-pixbuf's still", problems_of(decode(), pixbuf_as_bits(
        still), "gdk-pixbuf's"))

    # Its animation shows each step's frame for the step's rate.
    animation = pixbuf.PixbufAnimation.new_from_file(path)
    from gi.repository import GLib
    now = GLib.TimeVal()
    now.tv_sec, now.tv_usec = 1000, 0
    iterator = animation.get_iter(now)
    for step, (frame, rate) in enumerate(zip(steps, rates)):
        problems = problems_of(decode(frame), pixbuf_as_bits(iterator.get_pixbuf()),
                               "gdk-pixbuf's")
        delay = iterator.get_delay_time()
        if delay != rate * 1000 // 60:
            problems.append("gdk-pixbuf shows it %d ms, the step's rate of %d jiffies is %d ms"
                            % (delay, rate, rate * 1000 // 60))
        report.record(name, "step %d: frame %d for %d jiffies" % (step, frame, rate), problems)
        now.tv_usec += delay * 1000
        now.tv_sec += now.tv_usec // 1000000
        now.tv_usec %= 1000000
        iterator.advance(now)


def main():
    parser = peers.argument_parser(__doc__, "keep the files in this folder")
    parser.add_argument("--addons", required=True)
    options = parser.parse_args()
    if peers.peers_missing([ICOTOOL], gdk_pixbuf=True):
        return 1
    peers.start(gdk_pixbuf=True)
    pixbuf = peers.gdk_pixbuf_module()
    report = peers.Report("  %-34s %-40s %s")
    with peers.work_folder(options.keep, "quorven-anicursor-") as work:
        for name, data, gdk in cases(build_frames(work)):
            try:
                check(options.translate, options.addons, name, data, gdk, work, report, pixbuf)
            except Exception as error:  # noqa: BLE001  reported, and the next case runs
                report.record_error((name, "stopped"), error)
    return report.summary()


if __name__ == "__main__":
    sys.exit(main())
