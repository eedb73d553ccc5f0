#!/usr/bin/python3
"""Checks that tools/install_packages.sh names every Debian package the build needs.

Every file from outside the project that the configured build reads must come
from a package that the list names, from one that a listed package depends on,
or from the base system that every Debian machine has (Essential or Priority:
required): the CMake files configure loaded, the pkg-config files of the
required modules, the headers each object was compiled with, the tools and
libraries of every link, the libraries the built programs load, and what the
tests and run.sh use (the programs the code starts, the interpreters of the
project's scripts, the Python modules they import, and the programs and files
listed in used_at_run_time.list beside this script).

Dependencies are followed through dpkg's records of the installed packages,
taking of a set of alternatives the first one installed, so a package that
is merely installed on this machine covers nothing.

usage: package_coverage.py SOURCE_DIR BUILD_DIR
Exit code 0 when covered, 1 when not (the report names each missing package
and the files that need it), 77 when the build's generator cannot be read.
"""

import ast
import collections
import glob
import os
import re
import shlex
import shutil
import subprocess
import sys

SKIP = 77
RUN_TIME_LIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "used_at_run_time.list")
# Folders that merged-/usr Debian keeps as links into /usr; dpkg records each
# file under the name its package shipped it with.
MERGED_FOLDERS = ("bin", "sbin", "lib", "lib32", "lib64", "libx32")


def output_of(argv, cwd=None, check=True):
    result = subprocess.run(argv, cwd=cwd, capture_output=True, text=True)
    if check and result.returncode != 0:
        raise SystemExit("%s failed (%d):\n%s" % (" ".join(argv), result.returncode, result.stderr))
    return result.stdout


# ---------------------------------------------------------------- packages

def listed_packages(source):
    return output_of(["bash", os.path.join(source, "tools", "install_packages.sh"), "--list"]).split()


def alternatives(field):
    """A Depends-style field as a list of alternative groups of bare names."""
    groups = []
    for group in field.split(","):
        names = [re.sub(r"\(.*?\)", "", alt).strip().split(":")[0] for alt in group.split("|")]
        names = [name for name in names if name]
        if names:
            groups.append(names)
    return groups


class InstalledPackages:
    """dpkg's records of the installed packages: dependencies, provided names, base system."""

    def __init__(self):
        self.depends = {}
        self.providers = collections.defaultdict(set)
        self.base = set()
        fields = "${Package}\t${db:Status-Abbrev}\t${Essential}\t${Priority}\t${Pre-Depends}\t${Depends}\t${Provides}\n"
        for line in output_of(["dpkg-query", "-W", "-f", fields]).splitlines():
            name, status, essential, priority, pre_depends, depends, provides = line.split("\t")
            if status[1:2] != "i":
                continue
            self.depends.setdefault(name, []).extend(alternatives(pre_depends) + alternatives(depends))
            for group in alternatives(provides):
                self.providers[group[0]].add(name)
            if essential == "yes" or priority == "required":
                self.base.add(name)

    def resolve(self, name):
        """The installed package of a name, or the installed ones that provide it."""
        return {name} if name in self.depends else self.providers.get(name, set())

    def closure(self, roots):
        """The roots and everything they depend on, the first installed alternative of each group."""
        covered, pending = set(), list(roots)
        while pending:
            for package in self.resolve(pending.pop()) - covered:
                covered.add(package)
                for group in self.depends[package]:
                    pending.extend(next((self.resolve(alt) for alt in group if self.resolve(alt)), ()))
        return covered


# ---------------------------------------------------------------- what the build reads

class Needs:
    """Files the build or its tests need, each with the first reason it was found for."""

    def __init__(self, source, build):
        self.source = source
        self.inside = (source + "/", build + "/", os.path.realpath(source) + "/", os.path.realpath(build) + "/")
        self.files = {}
        self.absent = []  # (what, reason): named as needed but not on this machine

    def add(self, path, reason):
        path = os.path.normpath(path)
        if path.startswith(("/proc/", "/sys/", "/dev/")) or not os.path.isfile(path):
            return
        if path.startswith(self.inside) or os.path.realpath(path).startswith(self.inside):
            return
        self.files.setdefault(path, reason)

    def add_program(self, name, reason, required=True):
        found = name if name.startswith("/") else shutil.which(name)
        if found and os.path.isfile(found):
            self.add(found, reason)
        elif required:
            self.absent.append((name, reason))


ABSOLUTE_IN_TOKEN = re.compile(r"(?:^|[=,])(/[^,=\s]+)")


def add_command(needs, command, reason, search_dirs):
    """The files a command line names: its program, absolute paths (also after = and ,) and -l libraries."""
    try:
        tokens = shlex.split(command)
    except ValueError:
        tokens = command.split()
    dirs = [token[2:] for token in tokens if token.startswith("-L") and len(token) > 2] + search_dirs
    for index, token in enumerate(tokens):
        if index == 0 and not token.startswith(("/", "$", ":", "@", "-")) and re.fullmatch(r"[\w.+-]+", token):
            needs.add_program(token, reason, required=False)
        for path in ABSOLUTE_IN_TOKEN.findall(token):
            needs.add(path, reason)
        if token.startswith("-l") and len(token) > 2:
            library = token[2:]
            names = [library[1:]] if library.startswith(":") else ["lib%s.so" % library, "lib%s.a" % library]
            found = next((os.path.join(d, n) for n in names for d in dirs if os.path.isfile(os.path.join(d, n))), None)
            if found:
                needs.add(found, reason)
            else:
                needs.absent.append((token, reason))


def dependency_file_paths(text):
    """The prerequisites of a make-style dependency file (the compiler's -MD output)."""
    text = text.replace("\\\n", " ")
    paths = []
    for rule in text.splitlines():
        if ":" not in rule:
            continue
        _, _, prerequisites = rule.partition(": ")
        paths += [p.replace("\\ ", " ") for p in re.findall(r"(?:\\ |[^ ])+", prerequisites)]
    return paths


def read_cache(build):
    cache = {}
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8", errors="replace") as f:
        for line in f:
            match = re.match(r"([^#/][^:=]*):[A-Z]+=(.*)$", line.rstrip("\n"))
            if match:
                cache[match.group(1)] = match.group(2)
    return cache


def read_makefiles_build(needs, build, search_dirs):
    with open(os.path.join(build, "CMakeFiles", "Makefile.cmake"), encoding="utf-8") as f:
        block = re.search(r"set\(CMAKE_MAKEFILE_DEPENDS(.*?)\)", f.read(), re.S)
    for path in re.findall(r'"([^"]+)"', block.group(1) if block else ""):
        needs.add(os.path.join(build, path), "read by CMake's configure")
    depfiles = glob.glob(os.path.join(build, "**", "CMakeFiles", "**", "*.d"), recursive=True)
    for depfile in depfiles:
        folder = depfile[:depfile.index("/CMakeFiles/")]
        with open(depfile, encoding="utf-8", errors="replace") as f:
            paths = dependency_file_paths(f.read())
        compiled = os.path.join(folder, paths[0]) if paths else depfile
        reason = "included when compiling %s" % os.path.relpath(compiled, needs.source)
        for path in paths:
            needs.add(os.path.join(folder, path), reason)
    for rules in glob.glob(os.path.join(build, "**", "CMakeFiles", "*.dir", "build.make"), recursive=True):
        target = os.path.basename(os.path.dirname(rules))[:-len(".dir")]
        with open(rules, encoding="utf-8", errors="replace") as f:
            for line in f:
                if line.startswith("\t"):
                    add_command(needs, line.strip().lstrip("@"), "command of building %s" % target, search_dirs)
                elif re.match(r"[^#\s][^:]*: /", line):
                    needs.add(line.split(": ", 1)[1].strip().replace("\\ ", " "), "input of building %s" % target)
    for link in glob.glob(os.path.join(build, "**", "CMakeFiles", "*.dir", "link.txt"), recursive=True):
        target = os.path.basename(os.path.dirname(link))[:-len(".dir")]
        with open(link, encoding="utf-8") as f:
            for line in f:
                add_command(needs, line.strip(), "linking %s" % target, search_dirs)
    return bool(depfiles)


def read_ninja_build(needs, build, search_dirs):
    ninja = ["ninja", "-C", build]
    for path in output_of(ninja + ["-t", "inputs", "build.ninja"]).split("\n"):
        if path:
            needs.add(os.path.join(build, path), "read by CMake's configure")
    for path in output_of(ninja + ["-t", "inputs", "all"]).split("\n"):
        if path:
            needs.add(os.path.join(build, path), "input of building")
    deps, target = output_of(ninja + ["-t", "deps"]), "?"
    for line in deps.splitlines():
        if line and not line.startswith(" "):
            target = line.split(":")[0]
        elif line.strip():
            needs.add(os.path.join(build, line.strip()), "included when compiling %s" % target)
    for line in output_of(ninja + ["-t", "commands", "all"]).splitlines():
        for command in line.split("&&"):
            add_command(needs, command.strip(), "command of building", search_dirs)
    return bool(deps.strip())


def add_toolchain(needs, cache):
    """The compiler's own programs, start files and default libraries, as its driver lists them."""
    for key in ("CMAKE_COMMAND", "CMAKE_CTEST_COMMAND", "CMAKE_MAKE_PROGRAM", "CMAKE_C_COMPILER",
                "CMAKE_CXX_COMPILER", "CMAKE_ASM_COMPILER", "CMAKE_AR", "CMAKE_RANLIB", "CMAKE_LINKER",
                "PKG_CONFIG_EXECUTABLE"):
        if cache.get(key):
            needs.add_program(cache[key], "the build's %s" % key)
    compiler = cache.get("CMAKE_CXX_COMPILER", "c++")
    search = output_of([compiler, "-print-search-dirs"])
    libraries = re.search(r"^libraries: =(.*)$", search, re.M)
    search_dirs = [os.path.normpath(d) for d in libraries.group(1).split(":")] if libraries else []
    driver = subprocess.run([compiler, "-###", "-x", "c++", "/dev/null", "-o", "/dev/null"],
                            capture_output=True, text=True).stderr
    for line in driver.splitlines():
        if line.startswith(" "):
            add_command(needs, line.strip(), "the compiler's own run", search_dirs)
    return search_dirs


def add_pkg_config_files(needs, cache):
    """The .pc files of the modules that configure requires, with the modules they require in turn."""
    pkg_config = cache.get("PKG_CONFIG_EXECUTABLE") or "pkg-config"
    modules = []
    for key, value in cache.items():
        if key.startswith("__pkg_config_arguments_") and "REQUIRED" in value.split(";"):
            modules += [re.split(r"[<>=]", m)[0] for m in value.split(";") if m not in ("REQUIRED", "QUIET",
                        "IMPORTED_TARGET", "GLOBAL", "NO_CMAKE_PATH", "NO_CMAKE_ENVIRONMENT_PATH")]
    seen = set()
    while modules:
        module = modules.pop()
        if module in seen:
            continue
        seen.add(module)
        path = output_of([pkg_config, "--path", module], check=False).strip()
        if not path:
            needs.absent.append(("pkg-config module " + module, "required by configure"))
            continue
        needs.add(path, "pkg-config module %s, required by configure" % module)
        requires = output_of([pkg_config, "--print-requires", "--print-requires-private", module], check=False)
        modules += [line.split()[0] for line in requires.splitlines() if line.strip()]


# ---------------------------------------------------------------- what the tests and run.sh use

def project_files(source, patterns):
    for pattern in patterns:
        for path in sorted(glob.glob(os.path.join(source, pattern), recursive=True)):
            if os.path.isfile(path) and not re.match(r"/build[^/]*/", path[len(source):]):
                yield path


CODE = ["src/**/*.cpp", "src/**/*.h", "corvane/**/*.cpp", "corvane/**/*.h", "tests/**/*.cpp", "tests/**/*.h",
        "bench/**/*.cpp", "bench/**/*.h"]
SCRIPTS = ["*.sh", ".ci/*", "tools/**/*", "tests/**/*.py", "tests/**/*.sh", "bench/**/*.sh"]


def add_used_by_code(needs, source):
    """Programs the code starts and system files it names."""
    for path in project_files(source, CODE):
        where = os.path.relpath(path, source)
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for name in re.findall(r'FindOnPath\("([^"]+)"\)', text):
            needs.add_program(name, "program %s, looked up by %s" % (name, where))
        # An argument list: a bare name followed by an option.
        for name in re.findall(r'\{\s*"([\w.+-]+)"\s*,\s*"-', text):
            needs.add_program(name, "program %s, started by %s" % (name, where), required=False)
        for name in re.findall(r'"(/(?:usr|bin|sbin|lib|opt)/[^"\s]+)"', text):
            needs.add(name, "named by %s" % where)


def add_script_interpreters_and_modules(needs, source):
    """The interpreters of the project's scripts, and the Python modules its Python scripts import."""
    imports = collections.defaultdict(list)
    for path in project_files(source, SCRIPTS):
        where = os.path.relpath(path, source)
        with open(path, "rb") as f:
            first = f.readline().decode("utf-8", "replace")
        if first.startswith("#!"):
            words = first[2:].split()
            needs.add_program(words[0], "interpreter of %s" % where)
            if os.path.basename(words[0]) == "env" and len(words) > 1:
                needs.add_program(words[1], "interpreter of %s" % where)
        if path.endswith(".py") or "python3" in first:
            with open(path, encoding="utf-8") as f:
                tree = ast.parse(f.read(), path)
            for node in ast.walk(tree):
                if isinstance(node, ast.Import):
                    names = [alias.name for alias in node.names]
                elif isinstance(node, ast.ImportFrom) and node.level == 0 and node.module:
                    names = [node.module]
                else:
                    continue
                for name in names:
                    imports[name.split(".")[0]].append(where)
    if not imports:
        return
    # Each module's file as Debian's interpreter finds it; run from / so the project's own are not found.
    finder = ("import importlib.util, sys\n"
              "for name in sys.argv[1:]:\n"
              "    try:\n        spec = importlib.util.find_spec(name)\n    except Exception:\n        spec = None\n"
              "    print(name, spec.origin if spec and spec.origin else ('-' if spec is None else 'built-in'))\n")
    for line in output_of(["/usr/bin/python3", "-c", finder] + sorted(imports), cwd="/").splitlines():
        name, origin = line.split(" ", 1)
        reason = "Python module %s, imported by %s" % (name, imports[name][0])
        local = any(os.path.exists(os.path.join(source, os.path.dirname(w), name + ".py")) for w in imports[name])
        if origin == "-" and not local:
            needs.absent.append(("python module " + name, reason))
        elif origin.startswith("/"):
            needs.add(origin, reason)


def add_declared(needs, source, list_path):
    where = os.path.relpath(list_path, source)
    with open(list_path, encoding="utf-8") as f:
        for line in f:
            entry = line.split("#", 1)[0].strip()
            if not entry:
                continue
            if entry.startswith("/") and not os.path.exists(entry):
                needs.absent.append((entry, "listed in %s" % where))
            else:
                needs.add_program(entry, "listed in %s" % where)


def add_loaded_libraries(needs, build):
    """The shared libraries that each program and library of the build loads."""
    elves = []
    for path in glob.glob(os.path.join(build, "bin", "**", "*"), recursive=True):
        if os.path.isfile(path) and not os.path.islink(path):
            with open(path, "rb") as f:
                if f.read(4) == b"\x7fELF":
                    elves.append(path)
    current = None
    for line in output_of(["ldd"] + sorted(elves), check=False).splitlines():
        if not line.startswith("\t"):
            current = os.path.relpath(line.rstrip(":"), build)
            continue
        match = re.match(r"\s*(\S+) => (\S+|not found)", line)
        if match and match.group(2) == "not found":
            needs.absent.append((match.group(1), "loaded by %s" % current))
        elif match:
            needs.add(match.group(2), "loaded by %s" % current)


# ---------------------------------------------------------------- owners and verdict

def merged_alias(path):
    parts = path.split("/")
    if len(parts) > 2 and parts[1] == "usr" and parts[2] in MERGED_FOLDERS:
        return "/" + "/".join(parts[2:])
    if len(parts) > 1 and parts[1] in MERGED_FOLDERS:
        return "/usr" + path
    return None


def owners(paths):
    """Each path's owning packages as dpkg records them, under the name or its merged-/usr twin."""
    queries = sorted({q for p in paths for q in (p, merged_alias(p)) if q})
    found = collections.defaultdict(set)
    escaped = [re.sub(r"([*?\[\]\\])", r"\\\1", q) for q in queries]
    for line in output_of(["dpkg-query", "-S"] + escaped, check=False).splitlines():
        if line.startswith("diversion by") or ": " not in line:
            continue
        packages, path = line.split(": ", 1)
        found[path] = {p.strip().split(":")[0] for p in packages.split(",")}
    return {p: found.get(p) or found.get(merged_alias(p) or "", set()) for p in paths}


def verdict(needs, covered):
    """Missing packages with the files that need them, and files that no package owns."""
    names = set(needs.files)
    real = {p: os.path.realpath(p) for p in names}
    owned = owners(names | set(real.values()))
    missing, unowned = collections.defaultdict(list), []
    for path in sorted(needs.files):
        sets = [s for s in (owned[path], owned[real[path]] if real[path] != path else set()) if s]
        if not sets:
            unowned.append(path)
        for packages in sets:
            if not packages & covered:
                missing[" or ".join(sorted(packages))].append(path)
    return missing, unowned, owned


def main(source, build):
    source, build = os.path.abspath(source), os.path.abspath(build)
    cache = read_cache(build)
    generator = cache.get("CMAKE_GENERATOR", "")
    readers = {"Unix Makefiles": read_makefiles_build, "Ninja": read_ninja_build}
    if generator not in readers:
        print("Cannot read a %s build; checked are Unix Makefiles and Ninja builds." % generator)
        return SKIP

    needs = Needs(source, build)
    search_dirs = add_toolchain(needs, cache)
    if not readers[generator](needs, build, search_dirs):
        print("No compiler dependency records in %s: build it before checking it." % build)
        return 1
    add_pkg_config_files(needs, cache)
    add_loaded_libraries(needs, build)
    add_used_by_code(needs, source)
    add_script_interpreters_and_modules(needs, source)
    for ctest_file in glob.glob(os.path.join(build, "**", "CTestTestfile.cmake"), recursive=True):
        with open(ctest_file, encoding="utf-8") as f:
            for line in f:
                if line.startswith("add_test("):
                    add_command(needs, line[len("add_test("):], "command of a test", search_dirs)
    add_declared(needs, source, RUN_TIME_LIST)

    listed = listed_packages(source)
    installed = InstalledPackages()
    not_installed = [p for p in listed if not installed.resolve(p)]
    covered = installed.closure(listed + sorted(installed.base))
    missing, unowned, owned = verdict(needs, covered)

    reasons = needs.files
    failed = bool(missing or unowned or needs.absent or not_installed)
    if failed:
        print("tools/install_packages.sh misses what the build or its tests need.")
    for package, paths in sorted(missing.items()):
        print("\nPackage %s (not listed, nor a dependency of a listed package) is needed for:" % package)
        for path in paths[:8]:
            print("    %s  (%s)" % (path, reasons[path]))
        if len(paths) > 8:
            print("    ... and %d more files" % (len(paths) - 8))
    if unowned:
        print("\nFiles that no Debian package owns (install them from a package instead):")
        for path in unowned:
            print("    %s  (%s)" % (path, reasons[path]))
    if needs.absent:
        print("\nNeeded but not found on this machine:")
        for what, reason in sorted(set(needs.absent)):
            print("    %s  (%s)" % (what, reason))
    if not_installed:
        print("\nListed but not installed (run tools/install_packages.sh): %s" % " ".join(not_installed))
    if failed:
        return 1
    used = {p for path in needs.files for p in owned[path]}
    print("%d files from %d packages, all covered by the %d listed packages, their dependencies and the base system."
          % (len(needs.files), len(used), len(listed)))
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
