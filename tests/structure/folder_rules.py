#!/usr/bin/python3
"""Holds the code to the folders' build targets.

Every folder of src/ is a library whose link line names the folders of ours
it may use. This check fails when
- a folder includes a header of a folder that its link line does not reach,
- the folders' link lines go round in a circle, or
- a screen (src/ui/) was compiled seeing a header of FreeImage, LittleCMS,
  exiv2, the XMP toolkit or curl: the compiler's own dependency records of the
  build are read, so a header pulled in through any chain of includes counts.

Arguments: the source folder and the build folder (after the build).
"""
import pathlib
import re
import sys

FORBIDDEN_IN_SCREENS = {
    "FreeImage": re.compile(r"/FreeImage\.h$"),
    "LittleCMS": re.compile(r"/lcms2(_plugin)?\.h$"),
    "exiv2": re.compile(r"/exiv2/"),
    "the XMP toolkit": re.compile(r"/exempi[^/]*/"),
    "curl": re.compile(r"/curl/"),
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"', re.MULTILINE)


def read_links(build):
    """folder -> the folders its link line names."""
    links = {}
    for line in (build / "folder_links.txt").read_text().splitlines():
        folder, _, libraries = line.partition(":")
        links[folder.strip()] = {
            name[len("tarsel_"):] for name in libraries.strip().split(";") if name.startswith("tarsel_")
        }
    return links


def reach(links, folder):
    seen, todo = set(), [folder]
    while todo:
        for used in links.get(todo.pop(), ()):
            if used not in seen:
                seen.add(used)
                todo.append(used)
    return seen


def folder_problems(source, links):
    problems = []
    for folder in sorted(links):
        if folder in reach(links, folder):
            problems.append(f"the link lines go round in a circle through {folder}")
    for folder in sorted(links):
        allowed = reach(links, folder) | {folder}
        for path in sorted((source / "src" / folder).glob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            for used in INCLUDE.findall(path.read_text(errors="replace")):
                if used in links and used not in allowed:
                    problems.append(f"src/{folder}/{path.name} includes a header of {used}/, "
                                    f"which tarsel_{folder}'s link line does not reach")
    return problems


def screen_problems(source, build):
    objects = [pathlib.Path(line) for line in (build / "ui_objects.txt").read_text().split() if line]
    problems = []
    compiled = set()
    for obj in objects:
        record = pathlib.Path(str(obj) + ".d")
        if not record.exists():
            continue
        compiled.add(obj.name[: -len(".o")])
        headers = record.read_text().replace("\\\n", " ").split()
        for library, pattern in FORBIDDEN_IN_SCREENS.items():
            seen = sorted({h for h in headers if pattern.search(h)})
            if seen:
                problems.append(f"src/ui/{obj.name[:-len('.o')]} is compiled seeing {library}: {', '.join(seen)}")
    missing = sorted(p.name for p in (source / "src" / "ui").glob("*.cpp") if p.name not in compiled)
    if missing:
        problems.append("no dependency record of the build for " + ", ".join(missing) + " (build first)")
    return problems


def main():
    source, build = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    links = read_links(build)
    problems = folder_problems(source, links) + screen_problems(source, build)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
