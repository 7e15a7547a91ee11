# Sourced by scripts/run and scripts/test: the Debian packages the project builds, runs and
# tests with, and the one step that installs whichever of them are missing.

# What building and running the translators and the Python module needs.
RUN_PACKAGES=(
    cmake make g++ pkg-config binutils
    libfltk1.3-dev libfontconfig-dev libfreetype-dev fonts-dejavu-core libx11-dev
    libpng-dev libspng-dev libdeflate-dev libpixman-1-dev
    pybind11-dev python3-pybind11 python3-dev
)

# What the tests add: test frameworks, the peers used as oracles (gdk-pixbuf through
# python3-gi), man and groff that render the manual pages, a display server; Windows
# programs with icons (nsis-common's stubs) and the MinGW resource compiler and linkers that
# build libraries of icons (cpp is their preprocessor); Dask, which the Python module's tests
# run a cluster of.
TEST_PACKAGES=(
    libgtest-dev libgmock-dev libbenchmark-dev
    imagemagick icoutils python3-pil python3-gi gir1.2-gdkpixbuf-2.0 time strace clang
    man-db groff-base
    xvfb libxtst-dev
    nsis-common binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 cpp
    python3-dask python3-distributed python3-numpy
)

install_missing() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    ((${#missing[@]} == 0)) && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    ((EUID != 0)) && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
