#!/usr/bin/env python3
"""The include rule between the layers, and its check.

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


def main(argv):
    expect = None
    if len(argv) == 4 and argv[1] == "--expect":
        expect, root = argv[2], argv[3]
    elif len(argv) == 2:
        root = argv[1]
    else:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    found = violations(root)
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
