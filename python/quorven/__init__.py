"""The quorven translators from Python: Windows icons, cursors, programs, animated cursors,
PNGs and bitmap streams, converted by the same add-ons, with the same choices and the same
output bytes as the ``translate`` command.

The add-ons are loaded once per process: from the folders given to :func:`load` before the
first conversion, else from the roster's default folders (``TRANSLATOR_PATH``, else the
add-on folder of the library's own installation). Every call may come from any thread;
:func:`convert` and :func:`identify` release the interpreter's lock while they work.
"""

import warnings as _warnings

from . import _quorven

__all__ = ["Error", "TranslationWarning", "convert", "identify", "load", "translators", "write_file"]


class Error(Exception):
    """A failure of the translators or of a request.

    ``status`` is the status name (``"B_BAD_DATA"``, ``"B_NO_TRANSLATOR"``, ...), ``words``
    what went wrong, as ``translate`` says it, and ``code`` the status's number.
    """

    def __init__(self, status, words, code=0):
        super().__init__(status, words, code)
        self.status = status
        self.words = words
        self.code = code

    def __str__(self):
        return "%s (%s)" % (self.words, self.status)


class TranslationWarning(UserWarning):
    """What a translation that succeeded warns of (pixel data cut short, say)."""


_quorven.set_error_type(Error)


def load(paths=None):
    """Loads the add-ons from ``paths`` (a folder, or a list of them; None: the default
    folders) and returns how many translators there are.

    The add-ons are loaded once per process: a call after they were loaded from other
    folders raises :class:`Error` with ``B_NOT_ALLOWED``.
    """
    return _quorven.load(paths)


def convert(data, to="png", *, sizes=None, image=None, hotspot=None):
    """Converts ``data`` (the bytes of a file) into a file of type ``to`` and returns its bytes.

    ``to`` names the type as ``translate --to`` takes it: a type code in any case, an
    extension, a MIME type or a format name (``"png"``, ``"ico"``, ``"bits"``,
    ``"image/png"``); None picks it as ``translate -o`` does (a PNG becomes an icon, anything
    else a PNG). ``sizes`` asks for an icon of those sizes (each 1 to 256), ``image`` for one
    image of a file of several (counted from 0), ``hotspot`` for a cursor's ``(x, y)``.

    An input of type ``to`` already, asked for as a whole, comes back unchanged. Raises
    :class:`Error` for every failure; warns with :class:`TranslationWarning`.
    """
    if not isinstance(data, bytes):
        data = bytes(data)
    if sizes is not None:
        sizes = [int(size) for size in sizes]
    output, told, _copied = _quorven.convert(data, to, sizes, image, hotspot)
    for text in told:
        _warnings.warn(text, TranslationWarning, stacklevel=2)
    return output


def identify(data):
    """Tells what ``data`` (the bytes of a file) is, as the best translator reports it.

    Returns a dict: ``translator`` (its name), ``type`` (a type code such as ``"'ICO '"``),
    ``group``, ``name`` and ``mime`` of the format, ``quality`` and ``capability``, ``count``
    (the images it holds, None when the translator counts none), ``default`` (the image a
    conversion gives, or None) and ``images``: for each image its ``index``, ``size``
    ``(width, height)``, ``depth`` in bits per pixel, ``kind`` (``"icon"`` or
    ``"cursor"``), ``hotspot`` (``(x, y)``, None for an icon's) and ``group`` (its group in
    a program file, else None). An animated cursor's report adds ``frames`` (for each frame
    the images of its icon, each as in ``images``; ``images`` holds each frame's converted
    image) and ``steps`` (for each step ``(frame, rate)``, the rate in jiffies, 1/60 s).
    Raises :class:`Error` when no translator recognises it.
    """
    if not isinstance(data, bytes):
        data = bytes(data)
    return _quorven.identify(data)


def translators():
    """The loaded translators: for each its ``name``, ``info``, ``version`` and ``path``."""
    return _quorven.translators()


def default_extension(data):
    """The extension that ``convert(data, to=None)`` writes: ``"ico"`` for a PNG, else
    ``"png"`` (``"bits"`` when no loaded translator writes the one wanted)."""
    if not isinstance(data, bytes):
        data = bytes(data)
    return _quorven.default_type(data)


def write_file(path, data, *, force=False):
    """Writes ``data`` to ``path`` as ``translate`` writes an output: into a temporary file in
    the same folder, flushed to the disk and renamed into place, so that a reader finds the
    old file or the new one and never part of one, and no failure or interruption leaves a
    partial file. A replaced file keeps its permission bits, a symbolic link stays a link, and
    a read-only file is replaced only with ``force``. Raises :class:`Error` on failure.
    """
    if not isinstance(data, bytes):
        data = bytes(data)
    _quorven.write_file(str(path), data, bool(force))
