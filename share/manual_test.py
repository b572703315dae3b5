#!/usr/bin/env python3
"""The manual page against the program, both ways.

usage: manual_test.py KARVEN PAGE SOURCE_TREE

PAGE is karven.1 as the build makes it (or its .gz as a package holds it).
Each option `karven --help` lists must be an item of the page's OPTIONS and
each item there an option of --help; the subcommands --help lists must be
the page's SUBCOMMANDS sections; each subcommand's options (those its
--help names) the items of its section; the KARVEN_ variables the program
reads (named in its sources) the KARVEN_ items of ENVIRONMENT. The header
names the version `karven --version` gives, and man(1) formats the page
without a warning. Every difference is a line saying what to add where.
Exit status 0 when they agree, 1 otherwise.
"""

import gzip
import os
import re
import subprocess
import sys

OPTION = re.compile(r"--[a-z0-9][a-z0-9-]*")
# Options every subcommand takes, which its usage does not repeat.
COMMON = {"--help", "--version"}


def run(*args):
    return subprocess.run(args, capture_output=True, text=True, check=False).stdout


def from_help(karven):
    """The program's options, its subcommands and each one's options."""
    text = run(karven, "--help")
    head, _, tail = text.partition("\nsubcommands")
    options = {m.group(1) for m in re.finditer(r"^  (--[a-z0-9][a-z0-9-]*)", head, re.M)}
    subcommands = re.findall(r"^  ([a-z][a-z0-9-]*)", tail, re.M)
    return options, {s: set(OPTION.findall(run(karven, s, "--help"))) - COMMON for s in subcommands}


def plain(roff):
    """A line of roff as text: macro name and quotes dropped, escapes read."""
    roff = re.sub(r"^\.[A-Z]{1,2}\s", "", roff)
    roff = roff.replace("\\-", "-").replace('"', "")
    roff = re.sub(r"\\f(\[[^]]*\]|.)", "", roff)
    return re.sub(r"\\\(..|\\.", "", roff)


def from_page(path):
    """The page's items: (section, subsection) -> the .TP tags' text."""
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt", encoding="utf-8") as f:
        lines = f.read().splitlines()
    items, header = {}, ""
    section = subsection = ""
    for i, line in enumerate(lines):
        if line.startswith(".TH "):
            header = plain(line)
        elif line.startswith(".SH "):
            section, subsection = plain(line).strip(), ""
        elif line.startswith(".SS "):
            subsection = plain(line).strip()
            items.setdefault((section, subsection), [])
        elif line.startswith(".TP") and i + 1 < len(lines):
            items.setdefault((section, subsection), []).append(plain(lines[i + 1]))
    return header, items


def first_option(tags):
    return {m.group(0) for tag in tags if (m := OPTION.search(tag))}


def variables_read(tree):
    """The KARVEN_ variables named in the program's sources (not its tests)."""
    names = set()
    for top, dirs, files in os.walk(tree):
        if top == tree:  # the tests' folders, and those of builds and tools
            dirs[:] = [d for d in dirs if not d.startswith((".", "build", "obj-", "tests", "bench", "fuzz", "debian"))]
        dirs[:] = [d for d in dirs if d != "node_modules"]
        for name in files:
            if name.endswith((".cpp", ".h")) and "_test" not in name:
                with open(os.path.join(top, name), encoding="utf-8", errors="replace") as f:
                    names.update(re.findall(r'"(KARVEN_[A-Z_]+)"', f.read()))
    return names


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    karven, page, tree = sys.argv[1:]
    name = os.path.basename(page)
    problems = []

    def compare(what_help, help_names, where_page, page_names, how):
        for n in sorted(help_names - page_names):
            problems.append(f"{what_help}: {n} is not in {name}'s {where_page}; add {how} for it")
        for n in sorted(page_names - help_names):
            problems.append(f"{name}'s {where_page}: {n} is not in {what_help}; drop it, or add it to the program")

    options, subcommands = from_help(karven)
    if not options or not subcommands:
        problems.append(f"karven --help lists no options or no subcommands: is {karven} the program?")
    header, items = from_page(page)
    compare("karven --help", options, "OPTIONS", first_option(items.get(("OPTIONS", ""), [])), "a .TP item")
    sections = {sub for (sec, sub) in items if sec == "SUBCOMMANDS" and sub}
    compare("karven --help's subcommands", set(subcommands), "SUBCOMMANDS", sections, "a .SS section")
    for sub, sub_options in subcommands.items():
        if sub in sections:
            compare(f"karven {sub} --help", sub_options, f".SS {sub} of SUBCOMMANDS",
                    first_option(items[("SUBCOMMANDS", sub)]), "a .TP item")
    env = {v for tag in items.get(("ENVIRONMENT", ""), []) for v in re.findall(r"KARVEN_[A-Z_]+", tag)}
    compare("the variables the sources read", variables_read(tree), "ENVIRONMENT", env, "a .TP item")

    version = run(karven, "--version").strip()
    if not version or version not in header:
        problems.append(f"{name}'s header (.TH) says \"{header.strip()}\", not \"{version}\" (karven --version)")
    formatted = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True,
                               env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"), check=False)
    if formatted.returncode != 0 or formatted.stderr.strip():
        problems.append(f"man --warnings -l {name}: status {formatted.returncode}\n{formatted.stderr.strip()}")
    elif "SUBCOMMANDS" not in formatted.stdout:
        problems.append(f"man -l {name} shows no SUBCOMMANDS section")

    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} differences between {name} and the program")
        return 1
    print(f"{name}: every option, subcommand and variable of the program, and no other")
    return 0


if __name__ == "__main__":
    sys.exit(main())
