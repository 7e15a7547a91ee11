#!/usr/bin/env python3
"""quorven.dask on a real Dask LocalCluster: a folder of mixed good and bad files converted
by the workers gives translate -o's files, byte for byte, and nothing else in the folder (no
temporary file left), and the same failures by file; the command's failure lines and exit
statuses are translate's.

Run as: dask_test.py --translate TRANSLATE --samples DIR --corpus DIR, with the module on
PYTHONPATH.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import quorven
import quorven.dask

ARGS = None

# The folder of mixed files: (name, where its bytes come from, or the bytes themselves).
MIXED = [
    ("sunset-48.ico", ("samples", "sunset-48.ico")),
    ("hills-32.png", ("samples", "hills-32.png")),
    ("planet-256.png", ("samples", "planet-256.png")),
    ("stripes-32.bits", ("samples", "stripes-32.bits")),
    ("cursor.cur", ("corpus", "iconset", "cursor.cur")),
    ("mixed-four.ico", ("corpus", "iconset", "mixed-four.ico")),
    ("program.exe", ("corpus", "winprogram", "program-pe32.exe")),
    ("no-icons.exe", ("corpus", "winprogram", "no-icons.exe")),
    ("frames.ani", ("corpus", "anicursor", "icon-frames.ani")),
    ("cut-in-anih.ani", ("corpus", "anicursor", "cut-in-anih.ani")),
    ("offset-beyond.ico", ("corpus", "iconset", "offset-beyond.ico")),
    ("notes.txt", b"not an image at all\n"),
    ("empty.ico", b""),
    ("sunset-48.cur", ("samples", "sunset-48.ico")),  # the same output name as sunset-48.ico
]


def source_bytes(source):
    if isinstance(source, bytes):
        return source
    folder = ARGS.samples if source[0] == "samples" else ARGS.corpus
    with open(os.path.join(folder, *source[1:]), "rb") as stream:
        return stream.read()


def failures_in(stderr, program, folder):
    """{file: (words, status)} of a run's error lines, the output folder named OUT."""
    found = {}
    for line in stderr.splitlines():
        match = re.match(r"%s: (.*?): (.*) \((B_\w+)\)$" % re.escape(program), line)
        if match and not match.group(2).startswith("warning: "):
            found[match.group(1)] = (match.group(2).replace(folder, "OUT"), match.group(3))
    return found


def folder_bytes(folder):
    result = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as stream:
            result[name] = stream.read()
    return result


class DaskRun(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="quorven-dask-")
        cls.inputs = os.path.join(cls.work, "in")
        os.mkdir(cls.inputs)
        cls.paths = []
        for name, source in MIXED:
            path = os.path.join(cls.inputs, name)
            with open(path, "wb") as stream:
                stream.write(source_bytes(source))
            cls.paths.append(path)
        cls.paths.append(os.path.join(cls.inputs, "missing.ico"))  # cannot be opened
        cls.expected = os.path.join(cls.work, "translate")
        os.mkdir(cls.expected)
        done = subprocess.run([ARGS.translate, "-q", "-o", cls.expected] + cls.paths,
                              capture_output=True, text=True)
        cls.translate_status = done.returncode
        cls.translate_failures = failures_in(done.stderr, "translate", cls.expected)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def fresh_folder(self, name):
        folder = os.path.join(self.work, name)
        os.mkdir(folder)
        return folder

    def assertSameFiles(self, folder):
        ours, theirs = folder_bytes(folder), folder_bytes(self.expected)
        self.assertEqual(sorted(ours), sorted(theirs))
        for name in theirs:
            self.assertEqual(ours[name], theirs[name], name)

    def test_convert_bag_on_a_local_cluster(self):
        from distributed import Client, LocalCluster

        out = self.fresh_folder("bag")
        with LocalCluster(n_workers=2, threads_per_worker=1, processes=False,
                          dashboard_address=":0", local_directory=self.work) as cluster, \
                Client(cluster) as client:
            bag = quorven.dask.convert_bag(self.paths, out)
            results = client.compute(bag).result()
        self.assertEqual([record["path"] for record in results], self.paths)
        self.assertSameFiles(out)
        failed = {record["output"] or record["path"]:
                  (record["words"].replace(out, "OUT"), record["status"])
                  for record in results if record["status"] is not None}
        self.assertEqual(failed, self.translate_failures)
        self.assertGreaterEqual(len(failed), 5)  # the folder's bad files do fail
        written = sorted(os.path.basename(record["output"]) for record in results
                         if record["status"] is None)
        self.assertEqual(written, sorted(os.listdir(out)))

    def run_command(self, arguments):
        # The workers' scratch space goes into the test's folder.
        return subprocess.run([sys.executable, "-m", "quorven.dask"] + arguments,
                              capture_output=True, text=True, cwd=self.work,
                              env=dict(os.environ, DASK_TEMPORARY_DIRECTORY=self.work))

    def test_command_lists_failures_by_file(self):
        out = self.fresh_folder("command")
        done = self.run_command(["--workers", "2", "-q", "-o", out] + self.paths)
        self.assertEqual(done.returncode, self.translate_status, done.stderr)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(failures_in(done.stderr, "quorven.dask", out), self.translate_failures)
        self.assertIn("quorven.dask: %d of %d files failed" % (
            len(self.translate_failures), len(self.paths)), done.stderr)
        self.assertSameFiles(out)

    def test_command_on_a_cluster_started_by_hand(self):
        # A scheduler and a worker of two processes as a user starts them, on the loopback
        # address; the scheduler file tells its address.
        import json
        import signal
        import time

        cluster = os.path.join(self.work, "cluster")
        os.mkdir(cluster)
        scheduler_file = os.path.join(cluster, "scheduler.json")
        logs = [open(os.path.join(cluster, name), "w") for name in ("scheduler.log", "worker.log")]
        started = []
        try:
            started.append(subprocess.Popen(
                ["dask-scheduler", "--host", "127.0.0.1", "--port", "0", "--dashboard-address",
                 "127.0.0.1:0", "--scheduler-file", scheduler_file],
                stdout=logs[0], stderr=logs[0], cwd=cluster, start_new_session=True))
            for _ in range(300):
                if os.path.exists(scheduler_file) and os.path.getsize(scheduler_file) > 0:
                    break
                time.sleep(0.1)
            with open(scheduler_file) as stream:
                address = json.load(stream)["address"]
            self.assertTrue(address.startswith("tcp://127.0.0.1:"), address)
            started.append(subprocess.Popen(
                ["dask-worker", address, "--nworkers", "2", "--nthreads", "1",
                 "--dashboard-address", "127.0.0.1:0", "--local-directory", cluster],
                stdout=logs[1], stderr=logs[1], cwd=cluster, start_new_session=True))
            out = self.fresh_folder("by-hand")
            done = self.run_command(["--scheduler", address, "-q", "-o", out] + self.paths)
            self.assertEqual(done.returncode, 1, done.stderr)
            self.assertEqual(failures_in(done.stderr, "quorven.dask", out),
                             self.translate_failures)
            self.assertSameFiles(out)
        finally:
            for process in reversed(started):
                os.killpg(process.pid, signal.SIGTERM)
                try:
                    process.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait()
            for log in logs:
                log.close()

    def test_command_statuses(self):
        good = [path for path in self.paths if os.path.basename(path) in
                ("sunset-48.ico", "hills-32.png", "frames.ani")]
        rows = [
            # (arguments, exit status, what standard error says)
            (["--workers", "1", "--to", "bits", "-o", "OUT"] + good, 0, ""),
            (["--to", "webp2", "-o", "OUT"] + good, 2, 'unknown output type "webp2"'),
            (["-o", "OUT"], 2, "the following arguments are required: FILES"),
            (["--workers", "0", "-o", "OUT"] + good, 2, "--workers: give at least one"),
            (["-o", os.path.join(self.work, "nowhere")] + good, 1,
             "nowhere: cannot write into: No such file or directory (B_ENTRY_NOT_FOUND)"),
        ]
        for number, (arguments, status, words) in enumerate(rows):
            with self.subTest(arguments=arguments[:4]):
                out = self.fresh_folder("statuses-%d" % number)
                done = self.run_command([out if arg == "OUT" else arg for arg in arguments])
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertIn(words, done.stderr)
                if status == 0:
                    expected = sorted(quorven.dask.output_name_for(path, "bits") for path in good)
                    self.assertEqual(sorted(os.listdir(out)), expected)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for name in ("--translate", "--samples", "--corpus"):
        parser.add_argument(name, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
