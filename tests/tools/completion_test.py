#!/usr/bin/env python3
"""The bash completion of translate and resources, run in bash as the shell runs it: the
options are those --help lists, --to offers the types that the loaded translators write
(those of the add-on folders named on the line), and other words complete to files.

Usage: completion_test.py --script FILE --translate PATH --resources PATH --addons DIR
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None


def complete(words, function="_translate", cwd=None):
    """What the completion offers for the last of words, the first being the command."""
    script = ('source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); %s; '
              'printf "%%s\\n" "${COMPREPLY[@]}"' % function)
    done = subprocess.run(["bash", "-c", script, "bash", ARGS.script] + words,
                          capture_output=True, text=True, cwd=cwd,
                          env=dict(os.environ, TRANSLATOR_PATH=ARGS.addons))
    if done.returncode != 0 or done.stderr:
        raise AssertionError("bash: %d %s" % (done.returncode, done.stderr))
    return sorted(line for line in done.stdout.splitlines() if line)


def help_options(command):
    done = subprocess.run([command, "--help"], capture_output=True, text=True, check=True)
    options = []
    for line in done.stdout.splitlines():
        if line.startswith("  -") and ", --" in line[:8]:
            options += [line[2:4], line[6:].split()[0]]
        elif line.startswith("      --"):
            options.append(line.split()[0])
    return sorted(options)


class Completion(unittest.TestCase):
    def test_the_options_are_those_the_help_lists(self):
        self.assertEqual(complete([ARGS.translate, "-"]), help_options(ARGS.translate))
        self.assertEqual(complete([ARGS.translate, "--i"]), ["--identify", "--image"])
        self.assertEqual(complete([ARGS.resources, "-"], "_resources"),
                         help_options(ARGS.resources))

    def test_to_offers_the_types_the_loaded_translators_write(self):
        rows = [
            ([], "", ["bits", "cur", "ico", "png"]),
            ([], "c", ["cur"]),
            (["--addons", os.path.join(ARGS.addons, "Quorven.so")], "", ["bits", "ico"]),
            (["--addons=" + os.path.join(ARGS.addons, "PNGTranslator.so")], "", ["bits", "png"]),
        ]
        for before, word, offered in rows:
            with self.subTest(before=before, word=word):
                self.assertEqual(complete([ARGS.translate] + before + ["--to", word]), offered)
        # The word as one, where "=" breaks no words, and as three, where it does.
        self.assertEqual(complete([ARGS.translate, "--to=i"]), ["--to=ico"])
        self.assertEqual(complete([ARGS.translate, "--to", "=", "p"]), ["png"])

    def test_values_and_files(self):
        folder = tempfile.mkdtemp()
        try:
            os.mkdir(os.path.join(folder, "icons"))
            for name in ("app.ico", "arrow.cur"):
                open(os.path.join(folder, name), "w").close()
            self.assertEqual(complete([ARGS.translate, "a"], cwd=folder),
                             ["app.ico", "arrow.cur"])
            self.assertEqual(complete([ARGS.translate, "-o", ""], cwd=folder), ["icons"])
            self.assertEqual(complete([ARGS.translate, "--image", ""]), ["all"])
            for option in ("--hotspot", "--sizes", "--group", "-j"):
                self.assertEqual(complete([ARGS.translate, option, ""], cwd=folder), [], option)
            self.assertEqual(complete([ARGS.resources, "ap"], "_resources", cwd=folder),
                             ["app.ico"])
        finally:
            shutil.rmtree(folder)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for option in ("script", "translate", "resources", "addons"):
        parser.add_argument("--" + option, required=True)
    ARGS, rest = parser.parse_known_args()
    for option in ("script", "translate", "resources", "addons"):
        setattr(ARGS, option, os.path.abspath(getattr(ARGS, option)))
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
