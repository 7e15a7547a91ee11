#!/usr/bin/env python3
"""The project installed into a fresh prefix, used from there the way other programs use it.

`cmake --install BUILD --prefix P` is run once; then the layout (versioned platform libraries
with their sonames, the toolkit module, the add-ons, headers under P/include/quorven, the
manual pages, the bash completion, the licence and the documents), the headers (every one
compiles alone and all together under -Wall -Wextra -Werror with each compiler, with no
-Wno-multichar), a consumer program and add-on built with pkg-config and with the CMake
package (which also reads an icon with the icon set codec and finds the installed add-ons by
the roster's default alone; its flags name neither the source nor the build tree, and the
loader gives it the prefix's libraries), the installed tools, man and the completion from the prefix,
and a prefix moved elsewhere are checked.
"""
import argparse
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None

# The toolkit's libraries, which no platform library may need directly.
TOOLKIT_LIBRARIES = ("fltk", "libX", "libxcb", "fontconfig", "freetype")

# What the consumer prints, with the number of add-ons installed.
CONSUMER_OUTPUT = (
    "translators: %d installed, 1 own\n"
    "codec: 4 bit icon\n"
    "roster: Windows Icon 4 bit image, image/x-ico\n"
    "bitmap: 16 x 16, 1024 bytes of rows\n"
    "own translator: copied through\n"
    "icon set: 1 image, 16 x 16 4 bit, decoded\n"
    "default roster: %d translators, from the installed folder\n"
)


def run(argv, **kwargs):
    return subprocess.run(argv, capture_output=True, text=True, **kwargs)


def sanitizer_flags():
    return ["-fsanitize=" + ARGS.sanitize] if ARGS.sanitize else []


class InstalledPrefix(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="quorven-install-")
        cls.prefix = os.path.join(cls.work, "prefix")
        done = run([ARGS.cmake, "--install", ARGS.build, "--prefix", cls.prefix])
        if done.returncode != 0:
            raise RuntimeError("cmake --install failed:\n" + done.stdout + done.stderr)
        cls.icon = os.path.join(ARGS.samples, "face-16.ico")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def path(self, relative, prefix=None):
        return os.path.join(prefix or self.prefix, relative)

    def check(self, argv, expect_status=0, **kwargs):
        done = run(argv, **kwargs)
        self.assertEqual(done.returncode, expect_status,
                         shlex.join(argv) + "\n" + done.stdout + done.stderr)
        return done

    def dynamic_section(self, relative):
        return self.check([ARGS.readelf, "-d", self.path(relative)]).stdout

    # The layout.

    def test_libraries_are_versioned_with_a_soname(self):
        for name in ("be", "translation"):
            with self.subTest(library=name):
                real = "lib/lib%s.so.0.1.0" % name
                self.assertTrue(os.path.isfile(self.path(real)))
                self.assertEqual(os.readlink(self.path("lib/lib%s.so.0" % name)),
                                 "lib%s.so.0.1.0" % name)
                self.assertEqual(os.readlink(self.path("lib/lib%s.so" % name)),
                                 "lib%s.so.0" % name)
                self.assertIn("Library soname: [lib%s.so.0]" % name, self.dynamic_section(real))

    def test_files_in_their_places(self):
        rows = [
            ("lib/libtranslator_framework.a", False),
            ("lib/libico_codec.a", False),
            ("lib/libicon_container.a", False),
            ("lib/libbmp_codec.a", False),
            ("lib/libpng_header.a", False),
            ("lib/libcodec_support.a", False),
            ("lib/libicon_set_codec.a", False),
            ("lib/libpng_codec.a", False),
            ("lib/quorven/be-toolkit.so", False),
            # The add-on is also the settings program.
            ("lib/quorven/translators/Quorven.so", True),
            ("lib/quorven/translators/IconSetTranslator.so", True),
            ("lib/quorven/translators/PNGTranslator.so", True),
            ("lib/quorven/translators/WinProgramTranslator.so", True),
            ("lib/quorven/translators/AniCursorTranslator.so", True),
            ("bin/translate", True),
            ("bin/resources", True),
            ("include/quorven/be/Window.h", False),
            ("include/quorven/be/File.h", False),
            ("include/quorven/translation/TranslatorRoster.h", False),
            ("include/quorven/framework/BaseTranslator.h", False),
            ("include/quorven/framework/TranslatorSettings.h", False),
            ("include/quorven/ico/ICO.h", False),
            ("include/quorven/icon/IconRecords.h", False),
            ("include/quorven/icon/IconContainer.h", False),
            ("include/quorven/icon-set/IconSet.h", False),
            ("include/quorven/png/PNG.h", False),
            ("include/quorven/bmp/BMPRecords.h", False),
            ("include/quorven/png-header/PNGHeader.h", False),
            ("include/quorven/codec-support/CodecResult.h", False),
            ("lib/pkgconfig/quorven.pc", False),
            ("lib/cmake/Quorven/QuorvenConfig.cmake", False),
            ("lib/cmake/Quorven/QuorvenConfigVersion.cmake", False),
            ("share/man/man1/translate.1", False),
            ("share/man/man1/resources.1", False),
            ("share/bash-completion/completions/translate", False),
            ("share/bash-completion/completions/resources", False),
            ("share/doc/quorven/LICENSE", False),
            ("share/doc/quorven/README.md", False),
            ("share/doc/quorven/docs/architecture.md", False),
            ("share/doc/quorven/docs/install.md", False),
        ]
        for relative, executable in rows:
            with self.subTest(file=relative):
                self.assertTrue(os.path.isfile(self.path(relative)))
                self.assertEqual(os.access(self.path(relative), os.X_OK), executable)
        # Nothing of the project's lies loose in include/, where File.h or Window.h would
        # meet other libraries' headers.
        self.assertEqual(os.listdir(self.path("include")), ["quorven"])
        self.assertEqual(sorted(os.listdir(self.path("include/quorven"))),
                         ["be", "bmp", "codec-support", "framework", "ico", "icon",
                          "icon-set", "png", "png-header", "translation"])

    def run_paths(self, top):
        """Every ELF file below top that has a run path, with its elements."""
        found = {}
        for folder, _, names in os.walk(top):
            if "CMakeFiles" in folder:
                continue
            for name in names:
                path = os.path.join(folder, name)
                if os.path.islink(path) or not os.path.isfile(path):
                    continue
                with open(path, "rb") as file:
                    if file.read(4) != b"\x7fELF":
                        continue
                section = self.check([ARGS.readelf, "-d", path]).stdout
                for line in section.splitlines():
                    if "(RUNPATH)" in line or "(RPATH)" in line:
                        found[path] = line.split("[", 1)[1].rsplit("]", 1)[0].split(":")
        return found

    def test_no_run_path_leads_to_the_current_folder(self):
        # An empty element is the current folder to the loader, and a relative one is
        # relative to it: either lets a library lying where the command is run take over.
        # Installed files find each other from their own folder alone, so that the prefix
        # may move; the build tree's tools may also name the build tree itself.
        tops = [(self.prefix, ("$ORIGIN",))] + [
            (os.path.join(ARGS.build, part), ("$ORIGIN", "/"))
            for part in ("bin", "lib", "translators")]
        for top, starts in tops:
            found = self.run_paths(top)
            self.assertTrue(found, top)
            for path, elements in found.items():
                for element in elements:
                    with self.subTest(file=path, element=element):
                        self.assertTrue(element.startswith(starts),
                                        "%s: %s" % (path, ":".join(elements)))

    def test_platform_libraries_need_no_toolkit(self):
        for relative in ("lib/libbe.so.0.1.0", "lib/libtranslation.so.0.1.0",
                         "lib/quorven/translators/Quorven.so",
                         "lib/quorven/translators/PNGTranslator.so", "bin/translate",
                         "bin/resources"):
            with self.subTest(file=relative):
                needed = [line for line in self.dynamic_section(relative).splitlines()
                          if "(NEEDED)" in line]
                self.assertTrue(needed)
                for line in needed:
                    self.assertFalse(any(name in line for name in TOOLKIT_LIBRARIES), line)
        # The module is the one that brings the toolkit.
        module = self.dynamic_section("lib/quorven/be-toolkit.so")
        self.assertIn("libfltk", module)

    # The headers.

    def headers(self):
        root = self.path("include/quorven")
        for folder in sorted(os.listdir(root)):
            for name in sorted(os.listdir(os.path.join(root, folder))):
                yield folder, name

    def test_every_header_compiles_alone_and_together_without_a_warning(self):
        root = self.path("include/quorven")
        includes = ["-I" + os.path.join(root, folder) for folder in sorted(os.listdir(root))]
        sources = {name: "#include <%s>\n" % name for _, name in self.headers()}
        sources["all headers"] = "".join(sources.values()) + "int main() { return 0; }\n"
        for compiler in ARGS.compilers:
            for name, text in sources.items():
                with self.subTest(compiler=os.path.basename(compiler), source=name):
                    argv = [compiler, "-std=c++17", "-Wall", "-Wextra", "-Werror",
                            "-fsyntax-only", "-x", "c++", "-"] + includes
                    done = run(argv, input=text)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertEqual(done.stderr, "")

    # Programs of somebody else's.

    def assert_only_the_prefix_is_used(self, consumer, prefix=None):
        """Every library of the project the loader gives the consumer lies in the prefix."""
        top = os.path.realpath(prefix or self.prefix)
        done = self.check([ARGS.ldd, consumer])
        ours = [line.split("=>", 1) for line in done.stdout.splitlines()
                if line.strip().startswith(("libbe.", "libtranslation."))]
        self.assertEqual(len(ours), 2, done.stdout)
        for name, found in ours:
            with self.subTest(library=name.strip()):
                where = os.path.realpath(found.split("(", 1)[0].strip())
                self.assertTrue(where.startswith(top + os.sep), "%s => %s" % (name, where))

    def assert_names_no_tree(self, texts):
        """No flag or path a consumer is built with leads into the source or build tree."""
        for tree in (ARGS.source, ARGS.build):
            tree = os.path.realpath(tree)
            for text in texts:
                with self.subTest(text=text):
                    self.assertNotIn(tree, text)

    def run_consumer(self, consumer, addon, prefix=None):
        self.assert_only_the_prefix_is_used(consumer, prefix)
        translators = self.path("lib/quorven/translators", prefix)
        # Nothing tells it where the translators are but the prefix itself.
        environment = {k: v for k, v in os.environ.items() if k != "TRANSLATOR_PATH"}
        done = self.check([consumer, translators, addon, self.icon], env=environment)
        installed = [name for name in os.listdir(translators) if name.endswith(".so")]
        self.assertEqual(done.stdout, CONSUMER_OUTPUT % (len(installed), len(installed)))
        self.assertEqual(done.stderr, "")

    def build_with_pkg_config(self, prefix, into):
        environment = dict(os.environ, PKG_CONFIG_PATH=self.path("lib/pkgconfig", prefix))
        flags = self.check([ARGS.pkg_config, "--cflags", "--libs", "quorven"],
                           env=environment).stdout.split()
        libdir = self.check([ARGS.pkg_config, "--variable=libdir", "quorven-be"],
                            env=environment).stdout.strip()
        self.assertEqual(os.path.realpath(libdir), os.path.realpath(self.path("lib", prefix)))
        self.assert_names_no_tree(flags)
        warnings = ["-std=c++17", "-Wall", "-Wextra", "-Werror"] + sanitizer_flags()
        consumer = os.path.join(into, "consumer")
        addon = os.path.join(into, "Echo.so")
        self.check([ARGS.compilers[0]] + warnings +
                   [os.path.join(ARGS.consumer, "consumer.cpp"), "-o", consumer] + flags +
                   ["-Wl,-rpath," + libdir])
        self.check([ARGS.compilers[0]] + warnings + ["-shared", "-fPIC",
                   os.path.join(ARGS.consumer, "EchoTranslator.cpp"), "-o", addon] + flags)
        return consumer, addon

    def test_a_program_and_an_add_on_built_with_pkg_config(self):
        into = tempfile.mkdtemp(dir=self.work)
        consumer, addon = self.build_with_pkg_config(self.prefix, into)
        self.run_consumer(consumer, addon)

    def test_a_program_and_an_add_on_built_with_the_cmake_package(self):
        into = tempfile.mkdtemp(dir=self.work)
        flags = " ".join(["-Wall", "-Wextra", "-Werror"] + sanitizer_flags())
        link = " ".join(sanitizer_flags())
        # The package registries could lead find_package to the build tree: only the prefix.
        self.check([ARGS.cmake, "-S", ARGS.consumer, "-B", into,
                    "-DCMAKE_PREFIX_PATH=" + self.prefix,
                    "-DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF",
                    "-DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF",
                    "-DCMAKE_CXX_COMPILER=" + ARGS.compilers[0],
                    "-DCMAKE_CXX_FLAGS=" + flags,
                    "-DCMAKE_EXE_LINKER_FLAGS=" + link,
                    "-DCMAKE_MODULE_LINKER_FLAGS=" + link])
        self.check([ARGS.cmake, "--build", into, "-j4"])
        with open(os.path.join(into, "translators-dir.txt")) as told:
            self.assertEqual(os.path.realpath(told.read()),
                             os.path.realpath(self.path("lib/quorven/translators")))
        with open(os.path.join(into, "package-dir.txt")) as told:
            self.assertEqual(os.path.realpath(told.read()),
                             os.path.realpath(self.path("lib/cmake/Quorven")))
        with open(os.path.join(into, "CMakeFiles", "consumer.dir", "flags.make")) as flags, \
                open(os.path.join(into, "CMakeFiles", "consumer.dir", "link.txt")) as link:
            self.assert_names_no_tree([flags.read(), link.read()])
        self.run_consumer(os.path.join(into, "consumer"), os.path.join(into, "Echo.so"))

    # The installed tools and settings program.

    def test_installed_tools_work_from_the_prefix(self):
        folder = tempfile.mkdtemp(dir=self.work)
        out = os.path.join(folder, "installed.bits")
        expected = os.path.join(folder, "built.bits")
        translators = self.path("lib/quorven/translators")
        self.check([self.path("bin/translate"), "--addons", translators, self.icon, out])
        self.check([ARGS.translate, self.icon, expected])
        with open(out, "rb") as installed, open(expected, "rb") as built:
            self.assertEqual(installed.read(), built.read())
        # Without --addons or TRANSLATOR_PATH it finds the prefix's own add-ons.
        untold = os.path.join(folder, "untold.bits")
        environment = {k: v for k, v in os.environ.items() if k != "TRANSLATOR_PATH"}
        self.check([self.path("bin/translate"), self.icon, untold], env=environment)
        with open(untold, "rb") as found, open(expected, "rb") as built:
            self.assertEqual(found.read(), built.read())
        listed = self.check([self.path("bin/resources"), os.path.join(translators, "Quorven.so")])
        self.assertIn("BEOS:APP_SIG", listed.stdout)
        # The settings program finds the installed toolkit module and only lacks a display.
        environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        shown = self.check([os.path.join(translators, "Quorven.so")], expect_status=1,
                           env=environment)
        self.assertEqual(shown.stderr,
                         "Quorven.so: cannot show a window: no X display (DISPLAY is not set)\n")

    def test_the_manual_pages_completion_and_documents_are_there_to_use(self):
        # man finds the pages under the prefix's share/man.
        environment = dict(os.environ, MANPATH=self.path("share/man"), MANWIDTH="80")
        for name in ("translate", "resources"):
            with self.subTest(page=name):
                shown = self.check([ARGS.man, name], env=environment)
                self.assertIn(name.upper() + "(1)", shown.stdout)
        # The installed completion, with the installed command and its own add-ons.
        script = ('source "$1"; COMP_WORDS=("$2" --to ""); COMP_CWORD=2; _translate; '
                  'echo "${COMPREPLY[@]}"')
        environment = {k: v for k, v in os.environ.items() if k != "TRANSLATOR_PATH"}
        done = self.check(["bash", "-c", script, "bash",
                           self.path("share/bash-completion/completions/translate"),
                           self.path("bin/translate")], env=environment)
        self.assertEqual(done.stdout, "bits cur ico png\n")
        # Every document of the project.
        self.assertEqual(sorted(os.listdir(self.path("share/doc/quorven/docs"))),
                         sorted(name for name in os.listdir(ARGS.docs) if name.endswith(".md")))

    def test_a_moved_prefix_still_works(self):
        moved = os.path.join(self.work, "moved")
        shutil.copytree(self.prefix, moved, symlinks=True)
        into = tempfile.mkdtemp(dir=self.work)
        consumer, addon = self.build_with_pkg_config(moved, into)
        self.run_consumer(consumer, addon, moved)
        out = os.path.join(into, "face.bits")
        self.check([os.path.join(moved, "bin/translate"), "--addons",
                    os.path.join(moved, "lib/quorven/translators"), self.icon, out])
        self.assertTrue(os.path.getsize(out) > 32)

    def test_the_python_module_works_from_the_prefix(self):
        if not os.path.isdir(os.path.join(ARGS.build, "python", "quorven")):
            self.skipTest("the Python module is not built")
        folder = tempfile.mkdtemp(dir=self.work)
        expected = os.path.join(folder, "built.bits")
        self.check([ARGS.translate, self.icon, expected])
        # From the system Python's path of the prefix, with the prefix's own add-ons.
        environment = {k: v for k, v in os.environ.items() if k != "TRANSLATOR_PATH"}
        environment["PYTHONPATH"] = self.path("lib/python3/dist-packages")
        code = ("import sys, quorven\n"
                "sys.stdout.buffer.write(quorven.convert(open(sys.argv[1], 'rb').read(), 'bits'))\n"
                "print(quorven.translators()[0]['path'], file=sys.stderr)\n")
        done = subprocess.run([sys.executable, "-c", code, self.icon], capture_output=True,
                              env=environment, cwd=folder)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(expected, "rb") as built:
            self.assertEqual(done.stdout, built.read())
        self.assertTrue(os.path.realpath(done.stderr.decode().strip()).startswith(
            os.path.realpath(self.path("lib/quorven/translators"))), done.stderr)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for option in ("cmake", "build", "source", "consumer", "samples", "docs", "translate",
                   "pkg-config", "readelf", "ldd", "man", "sanitize"):
        parser.add_argument("--" + option, required=option != "sanitize", default="")
    parser.add_argument("--compilers", nargs="+", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
