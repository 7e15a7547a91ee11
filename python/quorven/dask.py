"""Converting many files on a Dask cluster, as ``translate -o DIR FILES...`` converts them on
one machine.

The workers read each input and write its output themselves (so every worker must see the
same paths: one machine, or a shared file system), each output written as ``translate``
writes one: into a temporary file in the output folder, flushed and renamed into place, so
that no partial file is ever seen or left behind.

From the command line::

    python3 -m quorven.dask [--scheduler ADDRESS] [--workers N] [--to TYPE] -o DIR FILES...

on the cluster at ADDRESS, else on a LocalCluster of N workers (default: one per
processor). Failures are listed by file at the end; the exit status is ``translate``'s: 0
when every file was converted, 1 when any failed, 2 for a usage error.

In a graph of one's own, :func:`convert_bag` gives a bag of the results, one per input.
"""

import argparse
import os
import sys
import warnings

import quorven

__all__ = ["convert_bag", "convert_path", "output_name_for", "main"]


def output_name_for(path, extension):
    """The output name for an input: its last component, extension replaced by ``extension``
    (a leading dot starts a hidden name, not an extension; ``output`` for a name of none)."""
    leaf = path
    while len(leaf) > 1 and leaf.endswith("/"):
        leaf = leaf[:-1]
    leaf = leaf[leaf.rfind("/") + 1 :] if "/" in leaf else leaf
    dot = leaf.rfind(".")
    if dot > 0:
        leaf = leaf[:dot]
    if leaf in ("", ".", "/"):
        leaf = "output"
    return leaf + "." + extension


def _extension_of_type(to):
    """The extension that a type name writes ("png" for "image/png", say)."""
    return quorven._quorven.extension_for(to)


# A failure's output is set only when writing it failed.
def _failure(path, status, words, output=None):
    return {"path": path, "output": output, "status": status, "words": words, "warnings": []}


def _read(path):
    try:
        with open(path, "rb") as stream:
            return stream.read(), None
    except OSError as error:
        name, description = quorven._quorven.errno_status(error.errno or 0)
        return None, _failure(path, name, "cannot open: " + description)


def convert_path(path, directory, to=None, *, sizes=None, image=None, hotspot=None,
                 force=False, output=None):
    """Converts the file at ``path`` into ``directory`` and returns what became of it: a dict
    of ``path``, ``output`` (the file written, or None), ``status`` (None, or the status name
    of the failure), ``words`` (what went wrong) and ``warnings``.

    ``to`` None: the type as ``translate -o`` picks it (a PNG becomes an icon, anything else
    a PNG; an icon when ``sizes`` are given). ``output`` names the output file instead of the
    name made from the input's.
    """
    data, failed = _read(path)
    if failed:
        return failed
    if output is None:
        if to is not None:
            extension = _extension_of_type(to)
        elif sizes is not None:
            extension = _extension_of_type("ico")
        else:
            extension = quorven.default_extension(data)
        output = os.path.join(directory, output_name_for(path, extension))
    with warnings.catch_warnings(record=True) as told:
        warnings.simplefilter("always", quorven.TranslationWarning)
        try:
            result = quorven.convert(data, to, sizes=sizes, image=image, hotspot=hotspot)
        except quorven.Error as error:
            return _failure(path, error.status, error.words)
    try:
        quorven.write_file(output, result, force=force)
    except quorven.Error as error:
        return _failure(path, error.status, error.words, output)
    done = {"path": path, "output": output, "status": None, "words": "", "warnings": []}
    done["warnings"] = [str(warning.message) for warning in told]
    return done


def _planned_outputs(paths, directory, to, sizes):
    """The output of each input where it can be told beforehand, and the clashes: two inputs
    whose outputs would be the same file. Only inputs whose names collide are read here."""
    stems = {}
    for path in paths:
        stems.setdefault(output_name_for(path, ""), []).append(path)
    fixed = to if to is not None else ("ico" if sizes is not None else None)
    outputs, owners, clashes = [], {}, {}
    for path in paths:
        stem = output_name_for(path, "")
        if fixed is not None:
            extension = _extension_of_type(fixed)
        elif len(stems[stem]) > 1:
            data, failed = _read(path)
            extension = quorven.default_extension(data) if data is not None else None
        else:
            outputs.append(None)
            continue
        if extension is None:
            outputs.append(None)
            continue
        output = os.path.join(directory, output_name_for(path, extension))
        if output in owners:
            clashes[path] = "its output %s is already the output of %s" % (output, owners[output])
        else:
            owners[output] = path
        outputs.append(output)
    return outputs, clashes


def convert_bag(paths, directory, to=None, *, sizes=None, image=None, hotspot=None,
                force=False, npartitions=None):
    """A dask.bag of the results of converting each of ``paths`` into ``directory``, one dict
    per input as :func:`convert_path` gives it, in the order of ``paths``; nothing runs until
    the bag is computed. An input whose output would be the output of an earlier one fails
    with ``B_FILE_EXISTS``.
    """
    import dask.bag

    paths = [os.fspath(path) for path in paths]
    if to is not None or sizes is not None or image is not None or hotspot is not None:
        quorven._quorven.check_request(to, sizes, image, hotspot)
    outputs, clashes = _planned_outputs(paths, directory, to, sizes)
    jobs = [(path, output, clashes.get(path)) for path, output in zip(paths, outputs)]

    def run(job):
        path, output, clash = job
        if clash is not None:
            return _failure(path, "B_FILE_EXISTS", clash)
        return convert_path(path, directory, to, sizes=sizes, image=image, hotspot=hotspot,
                            force=force, output=output)

    if npartitions is None:
        npartitions = max(1, min(len(jobs), 256))
    return dask.bag.from_sequence(jobs, npartitions=npartitions).map(run)


def _arguments(argv):
    parser = argparse.ArgumentParser(
        prog="python3 -m quorven.dask",
        description="Converts files on a Dask cluster into DIR, as translate -o does.")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="the scheduler of a running cluster (tcp://host:8786); "
                        "else a LocalCluster is started")
    parser.add_argument("--workers", type=int, metavar="N",
                        help="the workers of the LocalCluster (default: one per processor)")
    parser.add_argument("--to", metavar="TYPE",
                        help="the output type: type code, extension, MIME type or format name "
                        "(default: a PNG becomes an icon, anything else a PNG)")
    parser.add_argument("--sizes", metavar="LIST", help="an icon of these sizes: 16,32,256")
    parser.add_argument("--image", type=int, metavar="N", help="image N of a file of several")
    parser.add_argument("--force", action="store_true", help="replace read-only outputs")
    parser.add_argument("-q", "--quiet", action="store_true",
                        help="no progress bar and no warnings, only the errors")
    parser.add_argument("-o", dest="directory", metavar="DIR", required=True,
                        help="the folder the outputs go into")
    parser.add_argument("files", nargs="+", metavar="FILES")
    arguments = parser.parse_args(argv)
    if arguments.workers is not None and arguments.workers < 1:
        parser.error("--workers: give at least one")
    if arguments.scheduler and arguments.workers is not None:
        parser.error("--workers is for a LocalCluster; a cluster at --scheduler has its own")
    if arguments.sizes is not None:
        try:
            arguments.sizes = [int(size) for size in arguments.sizes.split(",")]
        except ValueError:
            parser.error("--sizes: give sizes from 1 to 256 separated by commas")
    try:
        quorven._quorven.check_request(arguments.to, arguments.sizes, arguments.image, None)
    except quorven.Error as error:
        parser.error(error.words)
    return arguments


def _say(line):
    sys.stderr.write("quorven.dask: " + line + "\n")


def _client(arguments):
    from distributed import Client, LocalCluster

    if arguments.scheduler:
        return Client(arguments.scheduler), None
    workers = arguments.workers or len(os.sched_getaffinity(0))
    cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                           dashboard_address=":0")
    return Client(cluster), cluster


def main(argv=None):
    """The command; returns its exit status."""
    arguments = _arguments(argv)
    if not os.path.isdir(arguments.directory):
        try:
            os.stat(arguments.directory)
            name, description = "B_NOT_A_DIRECTORY", "Not a directory"
        except OSError as error:
            name, description = quorven._quorven.errno_status(error.errno or 0)
        _say("%s: cannot write into: %s (%s)" % (arguments.directory, description, name))
        return 1
    from distributed import progress

    bag = convert_bag(arguments.files, arguments.directory, arguments.to, sizes=arguments.sizes,
                      image=arguments.image, force=arguments.force)
    client, cluster = _client(arguments)
    try:
        futures = client.compute(bag.to_delayed())
        if not arguments.quiet:
            progress(futures)
            sys.stdout.write("\n")
        results = [record for part in client.gather(futures) for record in part]
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    failed = [record for record in results if record["status"] is not None]
    if not arguments.quiet:
        for record in results:
            for text in record["warnings"]:
                _say("%s: warning: %s" % (record["path"], text))
    for record in failed:
        # An output that could not be written is named, else the input.
        _say("%s: %s (%s)" % (record["output"] or record["path"], record["words"],
                              record["status"]))
    if failed:
        _say("%d of %d files failed" % (len(failed), len(results)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
