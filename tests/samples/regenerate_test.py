#!/usr/bin/python3
"""The scripts that write the samples and the fuzz seed corpora, run again in a scratch copy
of their folders, must write byte for byte the files kept in the repository: every file
they write, and no other.

Usage: regenerate_test.py --addon PATH/TO/Quorven.so
"""

import argparse
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# The sample that no script writes, and what each folder holds besides what is written.
KEPT_SAMPLES = {"gradient-16.bits", "README.md"}


def written_samples(folder):
    return sorted(name for name in os.listdir(folder)
                  if not name.endswith(".py") and name not in KEPT_SAMPLES)


def corpus_files(corpus):
    return sorted(os.path.relpath(os.path.join(where, name), corpus)
                  for where, _, names in os.walk(corpus) for name in names)


def differences(kept, written, names):
    """The names whose files differ between the two folders, or are missing from one."""
    _, mismatch, errors = filecmp.cmpfiles(kept, written, names, shallow=False)
    return mismatch + errors


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--addon", required=True, help="the built Quorven add-on")
    options = parser.parse_args()
    problems = []
    with tempfile.TemporaryDirectory(prefix="quorven-regenerate-") as work:
        samples = os.path.join(work, "samples")
        shutil.copytree(os.path.join(TOP, "samples"), samples)
        for name in written_samples(samples):
            os.remove(os.path.join(samples, name))
        os.mkdir(os.path.join(work, "fuzz"))
        shutil.copy(os.path.join(TOP, "fuzz", "make_corpus.py"), os.path.join(work, "fuzz"))
        # The byte writers that the scripts import, where they look for them.
        shutil.copytree(os.path.join(TOP, "scripts", "lib"), os.path.join(work, "scripts", "lib"),
                        ignore=shutil.ignore_patterns("__pycache__"))
        for script in ("samples/make_icon_samples.py", "samples/make_png_samples.py",
                       "fuzz/make_corpus.py"):
            args = [sys.executable, os.path.join(work, script)]
            if script.startswith("fuzz/"):
                args += ["--addon", options.addon]
            done = subprocess.run(args, capture_output=True, text=True)
            if done.returncode != 0:
                problems.append("%s failed: %s" % (script, done.stderr.strip()))

        kept_samples = written_samples(os.path.join(TOP, "samples"))
        if written_samples(samples) != kept_samples:
            problems.append("the sample scripts write %s, the repository keeps %s" % (
                written_samples(samples), kept_samples))
        problems += ["samples/%s differs" % name for name in
                     differences(os.path.join(TOP, "samples"), samples, kept_samples)]
        kept_corpus = corpus_files(os.path.join(TOP, "fuzz", "corpus"))
        corpus = os.path.join(work, "fuzz", "corpus")
        if corpus_files(corpus) != kept_corpus:
            problems.append("the corpus script writes %d files, the repository keeps %d" % (
                len(corpus_files(corpus)), len(kept_corpus)))
        problems += ["fuzz/corpus/%s differs" % name for name in
                     differences(os.path.join(TOP, "fuzz", "corpus"), corpus, kept_corpus)]

    for problem in problems:
        print(problem)
    print("%d samples and %d seeds written again: %s" % (
        len(kept_samples), len(kept_corpus), "FAILED" if problems else "the same"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
