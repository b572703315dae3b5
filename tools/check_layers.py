#!/usr/bin/env python3
"""The include rule between the layers, the write rule, and their check.

    tools/check_layers.py ROOT                     the tree's violations
    tools/check_layers.py --expect LIST ROOT       the violations must be LIST

Every .h and .cpp under ROOT (but build folders, hidden folders,
node_modules and the checker's own test tree, tests/layers/tree/) is read; each #include must be allowed by LAYERS below. Quoted
includes name a file from the top of the tree ("platform/pc.h"); the layer
of a file is the longest folder of LAYERS it sits in. Test files beside the
code they test (*_test.cpp, *_test_support.h) belong to the tests layer
wherever they sit. Exit status 0 when all is allowed, 1 with one line per
violation, 2 on bad use.

A system header is followed through the project's own headers: one that a
file reaches through a header it includes counts as included there, and is
said where it crosses into a layer that may not have it (the first header
of another layer on the way, or a module's table), once.

The write rule (below LAYERS): outside core/, no product file opens a file
for writing but through the gate, core/output_file.h.
"""

import os
import re
import sys

# The rule, in one place. For each layer (a folder; the longest match wins):
# the layers its files may include, and the system headers only it may use.
# A layer always includes from itself. "*" is every layer.
CORE = "core"
PLATFORM = "platform"
FRONT_ENDS = ["platform/headless", "platform/sdl", "platform/terminal"]
SCREENS = ["log", "cards", "calc", "cw"]
ANYTHING = ["*"]

LAYERS = {
    # The file core (code page 437, data files, clock, print jobs, modules):
    # no part of the machine.
    CORE: [],
    # The emulated PC over it, and its front ends: siblings, never each other.
    PLATFORM: [CORE],
    "platform/headless": [PLATFORM, CORE],
    "platform/sdl": [PLATFORM, CORE],
    "platform/terminal": [PLATFORM, CORE],
    # The data files' records: the core only, never the machine.
    "records": [CORE],
    # What every screen shares.
    "kit": [PLATFORM, CORE],
    # The screens: each folder on its own.
    "log": [PLATFORM, CORE, "records", "kit"],
    "cards": [PLATFORM, CORE, "records", "kit"],
    "calc": [PLATFORM, CORE, "records", "kit"],
    "cw": [PLATFORM, CORE, "records", "kit"],
    # Subsystems the command-line tools use: the core, never the machine, a
    # screen or the kit. The country file's prefix table: its own data file
    # only.
    "dxcc": [],
    "adif": [CORE, "records", "dxcc"],
    "printer": [CORE],
    "rig": [CORE],
    "wsjtx": [CORE, "records", "adif"],
    "cli": [CORE, "records", "dxcc", "adif", "printer", "wsjtx"],
    # The program: anything but the tests.
    "shell": [PLATFORM, CORE, *FRONT_ENDS, "records", "kit", *SCREENS, "dxcc", "adif", "printer", "rig", "wsjtx", "cli"],
    # What is installed beside the program; its icon is drawn with the
    # screen kit and written as PNG files.
    "share": [PLATFORM, CORE, "platform/headless", "kit"],
    # Tests, benchmarks, fuzz targets: anything.
    "tests": ANYTHING,
    "bench": ANYTHING,
    "fuzz": ANYTHING,
    # Programs the build runs: their own files only.
    "tools": [],
}

# System headers (by the start of the name in <>) that only these layers,
# and the tests, may include: every header of a library a module or a tool
# links. A module's table (*_module.h) includes none of them, so that whoever
# opens the module sees none of its library.
SYSTEM_HEADERS = {
    "SDL": ["platform/sdl"],
    "X11/": ["platform/sdl"],
    "cairo": ["printer"],
    "fontconfig": ["printer"],
    "netcdf": ["printer"],
    "chafa": ["platform/terminal"],
    "term.h": ["platform/terminal"],
    "hamlib/": ["rig"],
    "png.h": ["platform/headless"],
    "zlib.h": ["platform/terminal", "tools"],
    "nlohmann/": ["wsjtx"],
}
MODULE_TABLE = re.compile(r"_module\.h$")

TEST_FILE = re.compile(r"_test(_support)?\.(cpp|h)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SKIPPED_DIRS = {"node_modules"}
# The checker's own test tree, full of violations on purpose.
FIXTURE = os.path.join("tests", "layers", "tree")


def layer_of(path):
    """The layer of a file named from the top of the tree, or None."""
    if TEST_FILE.search(path):
        return "tests"
    folder = os.path.dirname(path)
    while folder:
        if folder in LAYERS:
            return folder
        folder = os.path.dirname(folder)
    return None


def may_use(layer, other):
    allowed = LAYERS[layer]
    return other == layer or allowed == ANYTHING or other in allowed


def source_files(root):
    for here, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs
                         if not d.startswith(".") and not d.startswith("build") and d not in SKIPPED_DIRS
                         and os.path.relpath(os.path.join(here, d), root) != FIXTURE)
        for name in sorted(files):
            if name.endswith((".h", ".cpp")):
                yield os.path.relpath(os.path.join(here, name), root)


def includes_of(root, path, cache):
    """The includes of a project file as (line number, "<" or '"', name)."""
    if path not in cache:
        cache[path] = []
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if m:
                    cache[path].append((number, *m.groups()))
    return cache[path]


def system_headers_reached(root, header, cache, reached):
    """The system headers a project header reaches, itself or through the
    project headers it includes, include cycles and all, each with the
    headers on the shortest way to it: {name: [header, ...]}."""
    if header not in reached:
        found, seen, queue = {}, {header}, [(header, [header])]
        for here, chain in queue:
            for _, kind, name in includes_of(root, here, cache):
                if kind == "<":
                    found.setdefault(name, chain)
                elif name not in seen and os.path.isfile(os.path.join(root, name)):
                    seen.add(name)
                    queue.append((name, [*chain, name]))
        reached[header] = found
    return reached[header]


def owners_of(name):
    return next((o for p, o in SYSTEM_HEADERS.items() if name.startswith(p)), None)


def reached_violations(root, path, layer, where, header, cache, reached):
    """What the allowed include of `header` by `path` brings with it. A
    header of a layer that may not have a system header says it itself."""
    found = []
    for system, through in system_headers_reached(root, header, cache, reached).items():
        owners = owners_of(system)
        chain = ", ".join(f'"{h}"' for h in through)
        if owners and MODULE_TABLE.search(path):
            found.append(f"{where}<{system}> through {chain} in a module's table (it names none of its library)")
        elif owners and layer not in owners and LAYERS[layer] != ANYTHING and layer_of(header) in owners:
            found.append(f"{where}<{system}> through {chain} is for {', '.join(o + '/' for o in owners)} only")
    return found


def violations(root):
    found = []
    cache, reached = {}, {}
    for path in source_files(root):
        layer = layer_of(path)
        if layer is None:
            found.append(f"{path}: in no layer (add its folder to LAYERS in tools/check_layers.py)")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                kind, name = m.groups()
                where = f"{path}:{number}: "
                if kind == "<":
                    owners = next((o for p, o in SYSTEM_HEADERS.items() if name.startswith(p)), None)
                    if owners and layer not in owners and LAYERS[layer] != ANYTHING:
                        found.append(f"{where}<{name}> is for {', '.join(o + '/' for o in owners)} only")
                    elif owners and MODULE_TABLE.search(path):
                        found.append(f"{where}<{name}> in a module's table (it names none of its library)")
                    continue
                if not os.path.isfile(os.path.join(root, name)):
                    found.append(f'{where}"{name}" is no file named from the top of the tree')
                    continue
                other = layer_of(name)
                if other is None or not may_use(layer, other):
                    found.append(f'{where}{layer}/ may not include "{name}" ({other or "no layer"})')
                    continue
                found += reached_violations(root, path, layer, where, name, cache, reached)
    return found


# ---- The write rule -------------------------------------------------------
# Every output file goes through the file core's gate (core/output_file.h),
# and the data files through core::AppendFile: outside core/ no product code
# opens a file for writing, makes one or gives one a name by any other way.
# Tests, benchmarks, fuzz targets and the build's own tools are no product.
WRITE_GATE = "core/output_file.h"
WRITERS_ALLOWED = {CORE, "tests", "bench", "fuzz", "tools"}
WRITE_FLAG = re.compile(r"\bO_(WRONLY|RDWR|CREAT|TRUNC|APPEND|TMPFILE)\b")
WRITE_STREAM = re.compile(r"\b(w?ofstream|w?fstream|basic_o?fstream|w?filebuf|basic_filebuf)\b")
# Calls that make, fill or name a file by themselves (not as a member of
# some object: obj.rename() is no file's).
WRITE_CALL = re.compile(
    r"(?<![\w.>])(?:::)?(?:std::)?(?:filesystem::|fs::)?"
    r"(creat|mkstemps?|mkostemps?|tmpfile|tmpnam|rename|renameat2?|link|linkat|symlink|symlinkat|copy_file|"
    r"create_symlink|create_hard_link|resize_file|truncate|"
    r"cairo_(?:pdf|svg|ps)_surface_create|cairo_surface_write_to_png|png_image_write_to_file|"
    r"SDL_RWFromFile|SDL_SaveBMP)\s*\(")
FOPEN = re.compile(r"(?<![\w.>])(?:::)?(?:std::)?(fopen|fopen64|freopen)\s*\(")
READ_MODE = re.compile(r'^"[rbemc]*"$')


def code_only(text):
    """The text with its comments blanked and its string and character
    literals kept (each as one token on its line); line breaks stay."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def call_arguments(code, start):
    """The arguments of the call whose "(" is at `start`, split at the top
    level's commas."""
    depth, args, current = 0, [], []
    for c in code[start:]:
        if c in "([{":
            depth += 1
            if depth == 1:
                continue
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                args.append("".join(current).strip())
                return args
        elif c == "," and depth == 1:
            args.append("".join(current).strip())
            current = []
            continue
        current.append(c)
    return args


def strings_blanked(line):
    """The line with what its literals hold blanked, each where it was."""
    return re.sub(r'"(?:\\.|[^"\\])*"', lambda m: '"' + " " * (len(m.group(0)) - 2) + '"', line)


def file_writes(path, text):
    """Where the file opens a file for writing other than through the gate."""
    code = code_only(text)
    found = []
    line_start = 0
    for number, line in enumerate(code.split("\n"), 1):
        start, line_start = line_start, line_start + len(line) + 1
        if INCLUDE.match(line):
            continue
        bare = strings_blanked(line)
        what = None
        m = FOPEN.search(bare)
        if m:
            args = call_arguments(code, start + m.end() - 1)
            mode = args[1] if len(args) > 1 else ""
            if not READ_MODE.match(mode):
                what = f"{m.group(1)} {mode or 'with no mode'}"
        for pattern in (WRITE_FLAG, WRITE_STREAM, WRITE_CALL):
            if what is None and (m := pattern.search(bare)):
                what = m.group(1) if pattern is WRITE_CALL else m.group(0)
        if what:
            found.append(f"{path}:{number}: opens a file for writing ({what}); outputs go through {WRITE_GATE}")
    return found


def writes(root):
    found = []
    for path in source_files(root):
        if layer_of(path) in WRITERS_ALLOWED or layer_of(path) is None:
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            found += file_writes(path, f.read())
    return found


def main(argv):
    expect = None
    if len(argv) == 4 and argv[1] == "--expect":
        expect, root = argv[2], argv[3]
    elif len(argv) == 2:
        root = argv[1]
    else:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    found = violations(root) + writes(root)
    if expect is not None:
        with open(expect, encoding="utf-8") as f:
            wanted = [line.rstrip("\n") for line in f if line.strip() and not line.startswith("#")]
        if found == wanted:
            return 0
        print("expected:", *wanted, "found:", *found, sep="\n")
        return 1
    for v in found:
        print(v)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
