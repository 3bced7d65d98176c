#!/usr/bin/env python3
"""Holds the libraries of src/ to the dependencies CMake declares for them.

    tools/check_deps.py SOURCE_DIR BUILD_DIR/hg-libraries.txt

The manifest, written by CMake, has one line per library: its name, its directory under the
source tree and the libraries it links. A header "dir/name.h" belongs to the library of
src/dir. The check fails when a library includes a header of a library it does not link,
when it links one of ours whose headers it never includes, and when a file under src/
outside src/platform/sdl/ includes an SDL header.
"""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
SDL_BACKEND = "src/platform/sdl"


def read_manifest(path):
    libraries = {}
    for line in pathlib.Path(path).read_text().splitlines():
        fields = line.split()
        if fields:
            name, directory = fields[0], fields[1]
            links = {link for field in fields[2:] for link in field.split(";") if link}
            libraries[name] = (directory, links)
    return libraries


def includes_of(directory):
    for f in sorted(directory.glob("*")):
        if f.suffix in (".cpp", ".h"):
            for kind, header in INCLUDE.findall(f.read_text(errors="replace")):
                yield f, kind, header


def check_library(top, name, directory, links, owner_of_dir, problems):
    used = set()
    for f, kind, header in includes_of(top / directory):
        if kind != '"':
            continue
        owner = owner_of_dir.get(str(pathlib.PurePosixPath("src") / header).rsplit("/", 1)[0])
        if owner is None:
            if not (f.parent / header).exists() and not (top / "src" / header).exists():
                problems.append(f"{f.relative_to(top)}: {header} is in no library")
            continue
        if owner == name:
            continue
        used.add(owner)
        if owner not in links:
            problems.append(f"{f.relative_to(top)}: includes {header} of {owner}, "
                            f"which {name} does not link")
    ours = {link for link in links if link in owner_of_dir.values()}
    for unused in sorted(ours - used):
        problems.append(f"{name} links {unused} but includes none of its headers")


def check_sdl(top, problems):
    for f in sorted((top / "src").rglob("*")):
        if f.suffix not in (".cpp", ".h") or f.is_relative_to(top / SDL_BACKEND):
            continue
        for kind, header in INCLUDE.findall(f.read_text(errors="replace")):
            if header.startswith("SDL"):
                problems.append(f"{f.relative_to(top)}: includes {header} outside {SDL_BACKEND}/")


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    top = pathlib.Path(sys.argv[1]).resolve()
    libraries = read_manifest(sys.argv[2])
    owner_of_dir = {directory: name for name, (directory, _) in libraries.items()}
    # The generated image table is the graphics library's header.
    owner_of_dir.setdefault("src/graphics", "hg_graphics")
    problems = []
    for name, (directory, links) in sorted(libraries.items()):
        check_library(top, name, directory, links, owner_of_dir, problems)
    check_sdl(top, problems)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} dependency problems", file=sys.stderr)
        return 1
    print(f"{len(libraries)} libraries include only what they link")
    return 0


if __name__ == "__main__":
    sys.exit(main())
