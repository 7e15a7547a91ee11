from typing import Any, Iterable, Optional, Sequence, Tuple, TypedDict, Union

class Error(Exception):
    status: str
    words: str
    code: int
    def __init__(self, status: str, words: str, code: int = ...) -> None: ...

class TranslationWarning(UserWarning): ...

class ImageReport(TypedDict):
    index: int
    size: Tuple[int, int]
    depth: int
    kind: str
    hotspot: Optional[Tuple[int, int]]
    group: Optional[int]

class _Identification(TypedDict):
    translator: str
    type: str
    group: str
    name: str
    mime: str
    quality: float
    capability: float
    count: Optional[int]
    default: Optional[int]
    images: list[ImageReport]

class Identification(_Identification, total=False):
    frames: list[list[ImageReport]]
    steps: list[Tuple[int, int]]

class TranslatorInfo(TypedDict):
    name: str
    info: str
    version: int
    path: Optional[str]

def load(paths: Union[str, Sequence[str], None] = ...) -> int: ...
def convert(
    data: bytes,
    to: Optional[str] = ...,
    *,
    sizes: Optional[Iterable[int]] = ...,
    image: Optional[int] = ...,
    hotspot: Optional[Tuple[int, int]] = ...,
) -> bytes: ...
def identify(data: bytes) -> Identification: ...
def translators() -> list[TranslatorInfo]: ...
def default_extension(data: bytes) -> str: ...
def write_file(path: str, data: bytes, *, force: bool = ...) -> None: ...
