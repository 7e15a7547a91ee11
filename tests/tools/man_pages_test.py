#!/usr/bin/env python3
"""The manual pages of the commands: man renders each without a warning, and each tells
every option that its command's --help shows (and no option that the command lacks).

Usage: man_pages_test.py --page COMMAND=PAGE... [--man MAN] [--groff GROFF]
"""
import argparse
import os
import re
import subprocess
import sys
import unittest

ARGS = None

# A row of a --help's options: two spaces and a short name, or six spaces, then the long one.
HELP_OPTION = re.compile(r"^(?:  (-[a-zA-Z]), |      )(--[a-z-]+)")
# An option as a page names it: a dash or two and a name, not inside a word.
PAGE_OPTION = re.compile(r"(?<![\w-])(--[a-z][a-z-]*|-[a-zA-Z])(?![\w-])")


def help_options(command):
    done = subprocess.run([command, "--help"], capture_output=True, text=True, check=True)
    options = set()
    for line in done.stdout.splitlines():
        match = HELP_OPTION.match(line)
        if match:
            options.update(name for name in match.groups() if name)
    return options


def rendered(page):
    """The page as man shows it, 80 columns wide, and what it said on its error stream."""
    environment = dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="", LC_ALL="C.UTF-8")
    done = subprocess.run([ARGS.man, "-l", page], capture_output=True, text=True,
                          env=environment)
    return done.returncode, done.stdout, done.stderr


def options_section(text):
    """The OPTIONS section of a rendered page: from its heading to the next one."""
    match = re.search(r"^OPTIONS\n(.*?)^[A-Z][A-Z ]+\n", text, re.S | re.M)
    return match.group(1) if match else ""


class ManPages(unittest.TestCase):
    def test_man_renders_every_page_without_a_warning(self):
        for command, page in ARGS.pages:
            with self.subTest(page=page):
                status, text, errors = rendered(page)
                self.assertEqual(status, 0, errors)
                self.assertEqual(errors, "")
                self.assertIn(os.path.basename(command).upper() + "(1)", text)
                # groff's own warnings, which man may leave out.
                done = subprocess.run([ARGS.groff, "-man", "-Tutf8", "-ww", "-z", page],
                                      capture_output=True, text=True)
                self.assertEqual((done.returncode, done.stderr), (0, ""))

    def test_every_option_of_the_help_is_told_and_no_other(self):
        for command, page in ARGS.pages:
            with self.subTest(page=page):
                told = options_section(rendered(page)[1])
                self.assertTrue(told, "the page has no OPTIONS section")
                shown = help_options(command)
                self.assertTrue(shown, "%s --help lists no options" % command)
                named = set(PAGE_OPTION.findall(told))
                self.assertEqual(sorted(shown - named), [], "told nowhere in OPTIONS")
                # The heads of the entries (the lines that begin at the section's indent),
                # which name only options and their arguments.
                headed = set()
                for line in told.splitlines():
                    if re.match(r"^ {7}-", line):
                        headed.update(PAGE_OPTION.findall(line))
                self.assertEqual(sorted(shown - headed), [], "no entry of its own")
                self.assertEqual(sorted(headed - shown), [], "on the page, not in --help")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", action="append", required=True, dest="pages",
                        type=lambda text: tuple(text.split("=", 1)))
    parser.add_argument("--man", default="man")
    parser.add_argument("--groff", default="groff")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
