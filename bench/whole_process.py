"""Whole processes side by side: `translate` against icotool, ImageMagick and Pillow, each
started afresh for every run, the runs of all commands interleaved round by round in an
order drawn anew for every round. bench/compare --process prints its table.

Three cases: one 48-pixel icon to a PNG, one PNG to an icon (each pinned to one processor),
and a batch of 1000 icons to PNGs on four processors (`translate -j 4 -o`, one `icotool -x`
over all of them, one `mogrify`, one Python process with Pillow). Every output goes to a
fresh folder beside the inputs, on the file system of the system's temporary folder, and
is removed (and the file systems synced) between runs, so that each run creates its files as
a user's first run does and none waits behind another's removals.
"""

import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

BATCH_FILES = 1000
BATCH_JOBS = 4
# The peers of ImageMagick are called by their own names: a `convert` earlier on PATH may be
# a wrapper around them.
CONVERT = "/usr/bin/convert"
MOGRIFY = "/usr/bin/mogrify"
PYTHON = "/usr/bin/python3"

PILLOW_ONE = ("import sys\nfrom PIL import Image\n"
              "image = Image.open(sys.argv[1])\n"
              "if sys.argv[2].endswith('.ico'):\n"
              "    image.save(sys.argv[2], sizes=[image.size])\n"
              "else:\n"
              "    image.save(sys.argv[2])\n")
PILLOW_BATCH = ("import os, sys\nfrom PIL import Image\n"
                "for name in sys.argv[2:]:\n"
                "    leaf = os.path.splitext(os.path.basename(name))[0] + '.png'\n"
                "    Image.open(name).save(os.path.join(sys.argv[1], leaf))\n")


def has_pillow():
    return os.access(PYTHON, os.X_OK) and subprocess.run(
        [PYTHON, "-c", "import PIL"], capture_output=True).returncode == 0


def single_cases(translates, icon, png):
    """(case, [(command, argv(out folder))]) for the single-file cases."""
    icon_to_png = [(name, lambda out, t=t: [t, icon, os.path.join(out, "a.png")])
                   for name, t in translates]
    png_to_icon = [(name, lambda out, t=t: [t, png, os.path.join(out, "a.ico")])
                   for name, t in translates]
    if shutil.which("icotool"):
        icon_to_png.append(("icotool", lambda out: ["icotool", "-x", "-o",
                                                    os.path.join(out, "a.png"), icon]))
        png_to_icon.append(("icotool", lambda out: ["icotool", "-c", "-o",
                                                    os.path.join(out, "a.ico"), png]))
    if os.access(CONVERT, os.X_OK):
        icon_to_png.append(("convert", lambda out: [CONVERT, icon, os.path.join(out, "a.png")]))
        png_to_icon.append(("convert", lambda out: [CONVERT, png, os.path.join(out, "a.ico")]))
    if has_pillow():
        icon_to_png.append(("Pillow", lambda out: [PYTHON, "-c", PILLOW_ONE, icon,
                                                   os.path.join(out, "a.png")]))
        png_to_icon.append(("Pillow", lambda out: [PYTHON, "-c", PILLOW_ONE, png,
                                                   os.path.join(out, "a.ico")]))
    return [("48 px icon -> PNG", icon_to_png), ("PNG -> icon", png_to_icon)]


def batch_case(translates, inputs):
    commands = [(name, lambda out, t=t: [t, "-q", "-j", str(BATCH_JOBS), "--to", "png", "-o",
                                         out] + inputs) for name, t in translates]
    if shutil.which("icotool"):
        commands.append(("icotool", lambda out: ["icotool", "-x", "-o", out] + inputs))
    if os.access(MOGRIFY, os.X_OK):
        commands.append(("convert", lambda out: [MOGRIFY, "-path", out, "-format", "png"]
                         + inputs))
    if has_pillow():
        commands.append(("Pillow", lambda out: [PYTHON, "-c", PILLOW_BATCH, out] + inputs))
    return ("%d icons -> PNG, -j %d" % (len(inputs), BATCH_JOBS), commands)


def cpu_list(cores):
    """The processors of a taskset-style list such as "2-5,7"."""
    found = set()
    for part in cores.split(","):
        first, _, last = part.partition("-")
        found.update(range(int(first), int(last or first) + 1))
    return found


def run_once(argv, out, cores):
    """Seconds from the spawn to the end of one run; the child inherits this process's
    processors, so nothing but the command itself is started."""
    os.mkdir(out)
    os.sched_setaffinity(0, cpu_list(cores))
    null = os.open(os.devnull, os.O_WRONLY)
    try:
        started = time.perf_counter()
        pid = os.posix_spawnp(argv[0], argv, os.environ,
                              file_actions=[(os.POSIX_SPAWN_DUP2, null, 1)])
        _, status = os.waitpid(pid, 0)
        seconds = time.perf_counter() - started
    finally:
        os.close(null)
    if status != 0:
        sys.exit("compare: %s failed (status %d)" % (" ".join(argv[:4]), status))
    shutil.rmtree(out)
    # The next run starts on a quiet file system, not behind this one's removals.
    os.sync()
    return seconds


def measure(cases, rounds, work):
    """Medians in seconds, keyed by (case, command)."""
    times = {}
    # A fresh order every round: a command does not always follow the same one (whose
    # unflushed writes, say, it would pay for).
    shuffle = random.Random(21).shuffle
    for _ in range(rounds):
        for case, commands, cores in cases:
            order = list(commands)
            shuffle(order)
            for name, argv in order:
                out = os.path.join(work, "out")
                times.setdefault((case, name), []).append(run_once(argv(out), out, cores))
    return {key: statistics.median(values) for key, values in times.items()}


def print_table(cases, medians, rounds, core, batch_cores):
    names = []
    for _, commands, _ in cases:
        for name, _ in commands:
            if name not in names:
                names.append(name)
    print("Whole processes, milliseconds, median of %d interleaved rounds; single files on "
          "processor %s, the batch on %s; %s, %d processors" % (
              rounds, core, batch_cores, time.strftime("%Y-%m-%d"), os.cpu_count()))
    print()
    header = ["case"] + names + ["of icotool"]
    rows = []
    for case, _, _ in cases:
        row = [case]
        for name in names:
            value = medians.get((case, name))
            row.append("%.2f" % (value * 1000) if value is not None else "-")
        own, peer = medians.get((case, "translate")), medians.get((case, "icotool"))
        row.append("%.2f" % (own / peer) if own and peer else "-")
        rows.append(row)
    widths = [max(len(r[i]) for r in rows + [header]) for i in range(len(header))]
    for row in [header] + rows:
        print("  ".join(cell.ljust(w) if i == 0 else cell.rjust(w)
                        for i, (cell, w) in enumerate(zip(row, widths))))


def main(build, root, rounds, core, batch_cores, baseline=None):
    """baseline, a second build folder, adds its translate as "before" beside this one."""
    translates = [("translate", os.path.join(build, "bin", "translate"))]
    if baseline:
        translates.append(("before", os.path.join(baseline, "bin", "translate")))
    for _, translate in translates:
        if not os.access(translate, os.X_OK):
            sys.exit("compare: %s is missing; build the project first" % translate)
    icon = os.path.join(root, "samples", "sunset-48.ico")
    png = os.path.join(root, "samples", "sun-48.png")
    with tempfile.TemporaryDirectory(prefix="quorven-whole-process-") as work:
        inputs = os.path.join(work, "in")
        os.mkdir(inputs)
        batch_inputs = []
        for index in range(BATCH_FILES):
            path = os.path.join(inputs, "icon-%04d.ico" % index)
            shutil.copyfile(icon, path)
            batch_inputs.append(path)
        cases = [(case, commands, str(core)) for case, commands in
                 single_cases(translates, icon, png)]
        batch_name, batch_commands = batch_case(translates, batch_inputs)
        cases.append((batch_name, batch_commands, batch_cores))
        medians = measure(cases, rounds, work)
    print_table(cases, medians, rounds, core, batch_cores)
