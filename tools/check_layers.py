#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks that src/ keeps its layers: every #include "..." of a unit names a
folder of its own layer or of a layer below it, no back end reaches into the
game or into another back end, and the system libraries' headers appear only
in the folders that wrap them. docs/architecture.md draws the same table.

With --libraries BUILD_DIR it also reads the symbols of the layers'
libraries there (nm): no library may need a symbol that only a library of
a higher layer defines, a dependency upwards that no #include shows (a
function declared low and defined high).

Usage: check_layers.py [SRC_DIR] [--libraries BUILD_DIR]
       (exit 1 and one line per fault: FILE:LINE, or LIBRARY: SYMBOL)
"""
import glob
import os
import re
import subprocess
import sys

# Bottom to top. A folder may include folders of its own layer and of the
# layers below; a folder not listed here is a fault, so that a new folder is
# given its place on purpose.
LAYERS = [
    ("base", ["base", "base/codepage_iconv", "base/codepage_none"]),
    ("drawing", ["gfx"]),
    ("seam", ["platform"]),
    ("media", ["input", "record", "media/music", "media/music/fluidsynth", "media/pictures", "media/sound", "media/text",
               "media/text/freetype", "media/png_writer"]),
    ("state", ["shell"]),
    ("services", ["services"]),
    ("content", ["content"]),
    ("scenes", ["scenes"]),
    ("loop", ["loop"]),
    ("back ends", ["headless", "desktop", "desktop/codecs", "web"]),
    ("app", ["app", "app/web"]),
]

# A back end implements the seam over the media code: it sees the layers up
# to media and its own folders, never the game above them nor another back
# end.
BACK_END_SEES = {"base", "drawing", "seam", "media"}
BACK_END_OF = {"headless": "headless", "desktop": "desktop", "desktop/codecs": "desktop",
               "web": "web"}

# Entry points that live in a back end's folder, with what they include
# from above: none; the programs sit in app/ (app/main.cpp, app/web/).
ENTRY_POINTS = {}

# System headers and the only folders that may include them.
SYSTEM_HEADERS = [
    (re.compile(r"^SDL"), {"desktop", "desktop/codecs"}, "SDL"),
    (re.compile(r"^(ft2build\.h|freetype/|fontconfig/)"), {"media/text/freetype"}, "FreeType"),
    (re.compile(r"^png\.h$"), {"media/png_writer", "desktop/codecs"}, "libpng"),
    (re.compile(r"^jpeglib\.h$"), {"desktop/codecs"}, "libjpeg"),
    (re.compile(r"^fluidsynth"), {"media/music/fluidsynth"}, "FluidSynth"),
    (re.compile(r"^emscripten"), {"web", "app/web"}, "emscripten"),
]

# The libraries of the desktop build (CMakeLists.txt) and their layers.
LIBRARIES = {
    "lv_base": "base", "lv_codepages": "base",
    "lv_platform": "seam",
    "lv_input": "media", "lv_record": "media", "lv_music": "media", "lv_fluidsynth": "media", "lv_sound": "media",
    "lv_text": "media", "lv_freetype": "media", "lv_png_writer": "media", "lv_pictures": "media",
    "lv_shell": "state", "lv_services": "services", "lv_content": "content", "lv_scenes": "scenes",
    "lv_loop": "loop",
    "lv_headless": "back ends", "lv_sdl": "back ends", "lv_codecs_native": "back ends",
    "lv_app": "app",
}

# Calls upwards on purpose: the pictures library calls the decoders of the
# codec set the build links after it (media/pictures/picture_codecs.h).
PLUG_INS = {("lv_pictures", "lv_codecs_native")}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def layer_of(folder):
    for rank, (name, folders) in enumerate(LAYERS):
        if folder in folders:
            return rank, name
    return None, None


def check(src):
    faults = []
    for root, dirs, files in os.walk(src):
        dirs.sort()
        for f in sorted(files):
            if not f.endswith((".cpp", ".h", ".inc")):
                continue
            path = os.path.join(root, f)
            rel = os.path.relpath(path, src)
            folder = os.path.dirname(rel)
            rank, name = layer_of(folder)
            if rank is None:
                faults.append(f"{path}:1: folder {folder}/ has no layer in tools/check_layers.py")
                continue
            with open(path, encoding="utf-8", errors="replace") as text:
                for number, line in enumerate(text, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, header = m.groups()
                    where = f"{path}:{number}"
                    if kind == "<":
                        for pattern, allowed, library in SYSTEM_HEADERS:
                            if pattern.search(header) and folder not in allowed:
                                faults.append(f"{where}: {library} header <{header}> outside "
                                              + ", ".join(sorted(allowed)))
                        continue
                    target = os.path.dirname(header)
                    if not target or target == folder:
                        continue
                    trank, tname = layer_of(target)
                    if trank is None:
                        continue  # not one of ours (a generated or third-party header)
                    if target.split("/")[0] in ENTRY_POINTS.get(rel, set()):
                        continue
                    if trank > rank:
                        faults.append(f"{where}: {folder}/ ({name}) includes {header} "
                                      f"from the {tname} layer above it")
                    elif name == "back ends":
                        if tname == "back ends" and BACK_END_OF[target] != BACK_END_OF[folder]:
                            faults.append(f"{where}: back end {folder}/ includes {header} "
                                          "of another back end")
                        elif tname != "back ends" and tname not in BACK_END_SEES:
                            faults.append(f"{where}: back end {folder}/ includes {header} "
                                          f"from the {tname} layer")
    return faults


def symbols(archive, which):
    out = subprocess.run(["nm", "-g", which, archive], check=True, capture_output=True, text=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 2 and len(parts[-2]) == 1:
            names.add(parts[-1])
    return names


def check_libraries(build):
    """The symbols each library needs that only libraries of higher layers
    define."""
    rank = {name: r for r, (name, _) in enumerate(LAYERS)}
    defined, needed = {}, {}
    faults = []
    for archive in sorted(glob.glob(os.path.join(build, "liblv_*.a"))):
        library = os.path.basename(archive)[3:-2]
        if library not in LIBRARIES:
            faults.append(f"{archive}:1: library {library} has no layer in tools/check_layers.py")
            continue
        defined[library] = symbols(archive, "--defined-only")
        needed[library] = symbols(archive, "--undefined-only") - defined[library]
    if not defined:
        return faults + [f"{build}:1: no liblv_*.a libraries to check"]
    for library, wants in sorted(needed.items()):
        own = rank[LIBRARIES[library]]
        for symbol in sorted(wants):
            makers = {other for other, names in defined.items() if symbol in names}
            if not makers or any(rank[LIBRARIES[m]] <= own for m in makers):
                continue
            if all((library, m) in PLUG_INS for m in makers):
                continue
            above = ", ".join(sorted(makers))
            faults.append(f"{library} ({LIBRARIES[library]}): needs {demangle(symbol)}, "
                          f"defined only above it in {above}")
    return faults


def demangle(symbol):
    try:
        return subprocess.run(["c++filt", symbol], check=True, capture_output=True,
                              text=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return symbol


def main():
    args = sys.argv[1:]
    build = None
    if "--libraries" in args:
        at = args.index("--libraries")
        if at + 1 >= len(args):
            print("usage: check_layers.py [SRC_DIR] [--libraries BUILD_DIR]")
            return 2
        build = args[at + 1]
        del args[at:at + 2]
    src = args[0] if args else os.path.join(os.path.dirname(__file__), "..", "src")
    faults = check(os.path.normpath(src))
    if build is not None:
        faults += check_libraries(build)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
