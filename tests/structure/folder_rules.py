#!/usr/bin/python3
"""Holds the code to the folders' build targets.

Every folder of src/ is a library whose link line names the folders of ours
it may use. This check fails when
- a folder includes a header of a folder that its link line does not reach,
- a folder's interface links a folder of ours that its own link line does not
  name (an edge that only the link sees), other than the one named below,
- the folders' links go round in a circle, or
- a screen (src/ui/) was compiled seeing a header of FreeImage, LittleCMS,
  exiv2, the XMP toolkit or curl: the compiler's own dependency records of the
  build are read (Make's files beside the objects, Ninja's through its log),
  so a header pulled in through any chain of includes counts.

Arguments: the source folder and the build folder (after the build).
"""
import os
import pathlib
import re
import subprocess
import sys

FORBIDDEN_IN_SCREENS = {
    "FreeImage": re.compile(r"/FreeImage\.h$"),
    "LittleCMS": re.compile(r"/lcms2(_plugin)?\.h$"),
    "exiv2": re.compile(r"/exiv2/"),
    "the XMP toolkit": re.compile(r"/exempi[^/]*/"),
    "curl": re.compile(r"/curl/"),
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"', re.MULTILINE)
LIBRARY = re.compile(r"\btarsel_([a-z]+)\b")

# The one edge that only the link makes: the engine's virtual table holds the
# screens' operations, which ui/ defines, so whatever makes an engine links
# the screens too. The engine includes nothing of ui/, and the edge closes no
# circle of its own making.
LINK_ONLY_EDGES = {("engine", "ui")}


def read_links(build):
    """(folder -> the folders its link line names, folder -> the folders only its interface names)."""
    named = {"link": {}, "interface": {}}
    for line in (build / "folder_links.txt").read_text().splitlines():
        head, _, libraries = line.partition(":")
        folder, kind = head.split()
        named[kind][folder] = set(LIBRARY.findall(libraries))
    links = {folder: used & named["link"].keys() for folder, used in named["link"].items()}
    link_only = {folder: (used & links.keys()) - links[folder] - {folder}
                 for folder, used in named["interface"].items()}
    return links, link_only


def reach(edges, folder):
    seen, todo = set(), [folder]
    while todo:
        for used in edges.get(todo.pop(), ()):
            if used not in seen:
                seen.add(used)
                todo.append(used)
    return seen


def folder_problems(source, links, link_only):
    problems = []
    for folder in sorted(link_only):
        for used in sorted(link_only[folder]):
            if (folder, used) not in LINK_ONLY_EDGES:
                problems.append(f"tarsel_{folder}'s interface links tarsel_{used}, which its link line does not name "
                                f"(the one edge allowed to only the link: "
                                + ", ".join(f"{a} -> {b}" for a, b in sorted(LINK_ONLY_EDGES)) + ")")
    # Every edge counts towards a circle but the one allowed.
    edges = {folder: links[folder] | {used for used in link_only.get(folder, ())
                                      if (folder, used) not in LINK_ONLY_EDGES}
             for folder in links}
    for folder in sorted(edges):
        if folder in reach(edges, folder):
            problems.append(f"the link lines go round in a circle through {folder}")
    for folder in sorted(edges):
        allowed = reach(edges, folder) | {folder}
        for path in sorted((source / "src" / folder).glob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            for used in INCLUDE.findall(path.read_text(errors="replace")):
                if used in links and used not in allowed:
                    problems.append(f"src/{folder}/{path.name} includes a header of {used}/, "
                                    f"which tarsel_{folder}'s link line does not reach")
    return problems


def read_cache(build, name):
    match = re.search(rf"^{name}:[A-Z]+=(.*)$", (build / "CMakeCache.txt").read_text(errors="replace"), re.M)
    return match.group(1) if match else ""


def make_records(build, objects):
    """object -> the files its compilation read, from the .d file Make's build leaves beside it."""
    records = {}
    for obj in objects:
        record = pathlib.Path(str(obj) + ".d")
        if record.exists():
            records[obj] = record.read_text(errors="replace").replace("\\\n", " ").split()
    return records


def ninja_records(build, objects):
    """object -> the files its compilation read, from Ninja's log (`ninja -t deps`)."""
    ninja = read_cache(build, "CMAKE_MAKE_PROGRAM") or "ninja"
    by_name = {os.path.relpath(obj, build): obj for obj in objects}
    listed = subprocess.run([ninja, "-C", str(build), "-t", "deps", *by_name], capture_output=True, text=True,
                            check=True).stdout
    records, current = {}, None
    for line in listed.splitlines():
        if not line.strip():
            continue
        if not line[0].isspace():
            # "<object>: #deps 12, deps mtime ... (VALID)" or "<object>: deps not found"
            name, _, state = line.rpartition(": ")
            current = by_name.get(name) if state.startswith("#deps") else None
            if current is not None:
                records[current] = []
        elif current is not None:
            records[current].append(os.path.normpath(os.path.join(build, line.strip())))
    return records


RECORD_READERS = {"Unix Makefiles": make_records, "Ninja": ninja_records}


def screen_problems(source, build):
    generator = read_cache(build, "CMAKE_GENERATOR")
    if generator not in RECORD_READERS:
        return [f"the dependency records of a {generator} build are not read "
                f"(those of {' and '.join(RECORD_READERS)} builds are)"]
    objects = [pathlib.Path(line) for line in (build / "ui_objects.txt").read_text().split() if line]
    records = RECORD_READERS[generator](build, objects)
    problems = []
    for obj, headers in sorted(records.items()):
        for library, pattern in FORBIDDEN_IN_SCREENS.items():
            seen = sorted({h for h in headers if pattern.search(h)})
            if seen:
                problems.append(f"src/ui/{obj.name[:-len('.o')]} is compiled seeing {library}: {', '.join(seen)}")
    compiled = {obj.name[: -len(".o")] for obj in records}
    missing = sorted(p.name for p in (source / "src" / "ui").glob("*.cpp") if p.name not in compiled)
    if missing:
        problems.append("no dependency record of the build for " + ", ".join(missing) + " (build first)")
    return problems


def main():
    source, build = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    links, link_only = read_links(build)
    problems = folder_problems(source, links, link_only) + screen_problems(source, build)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
