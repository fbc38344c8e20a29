#!/usr/bin/env python3
"""Holds the tree to layers.txt: every #include "...", the third-party
headers, every CMake link between our libraries, the folders with code, and
README.md's copy of the order. Prints one line per problem and ends with
status 1 when there is any.

Usage: layer_order.py [SOURCE_DIR]
"""
import difflib
import glob
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
CODE = (".cpp", ".h", ".c", ".cc", ".hpp")
# A third-party library: the start of its header names, as layers.txt names
# it, and of its CMake targets.
LIBRARIES = {"<SDL": "SDL2::", "<tiny_gltf": "TinyGLTF::", "<nlohmann": "nlohmann_json::", "<CLI": "CLI11::",
             "<libav": "PkgConfig::FFMPEG", "<libsw": "PkgConfig::FFMPEG", "<png": "PNG::"}
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE", "LINK_INTERFACE_LIBRARIES"}
LIBRARY_KINDS = {"STATIC", "SHARED", "MODULE", "OBJECT", "INTERFACE"}

problems = []


def problem(path, line, text):
    problems.append(f"{path}:{line}: {text}" if line else f"{path}: {text}")


def exists(path):
    return os.path.exists(os.path.join(ROOT, path))


def stem(path):
    return os.path.splitext(path)[0]


# --- layers.txt ------------------------------------------------------------

class Rule:
    def __init__(self, name, line, items):
        self.name, self.line, self.items = name, line, items


def read_rules():
    rules = {}
    for n, raw in enumerate(open(os.path.join(ROOT, "layers.txt"), encoding="utf-8"), 1):
        text = raw.split("#", 1)[0].strip()
        if not text:
            continue
        left, colon, right = text.partition(":")
        left = left.strip()
        if not colon or not left:
            problem("layers.txt", n, "expected 'folder: what it may include'")
            continue
        if left in rules:
            problem("layers.txt", n, f"{left} has a line already (line {rules[left].line})")
            continue
        if not exists(left):
            problem("layers.txt", n, f"{left} does not exist")
        elif os.path.isdir(os.path.join(ROOT, left)) != left.endswith("/"):
            problem("layers.txt", n, f"{left}: a folder and only a folder ends with /")
        rules[left] = Rule(left, n, right.split())
    for rule in rules.values():
        if not rule.name.endswith("/") and os.path.dirname(rule.name) + "/" not in rules:
            problem("layers.txt", rule.line, f"{rule.name}: its folder has no line")
        for item in rule.items:
            if item == "*":
                continue
            if item.startswith("<"):
                if item not in LIBRARIES:
                    problem("layers.txt", rule.line, f"{item}: not a library this test knows ({' '.join(LIBRARIES)})")
            elif item.endswith("/"):
                if item not in rules:
                    problem("layers.txt", rule.line, f"{item} has no line of its own")
            elif not os.path.isfile(os.path.join(ROOT, item)):
                problem("layers.txt", rule.line, f"{item} is not a file (a folder ends with /)")
    return rules


class Reach:
    """What one folder or file may use: folders, single files (by stem),
    libraries, or anything."""

    def __init__(self, name):
        self.name = name
        self.folders, self.stems, self.libraries, self.anything = set(), set(), set(), False


def closures(rules):
    done = {}

    def walk(name, path):
        if name in done:
            return done[name]
        if name in path:
            cycle = path[path.index(name):] + [name]
            problem("layers.txt", rules[name].line, "the order runs in a circle: " + " -> ".join(cycle))
            return Reach(name)
        reach = Reach(name)
        rule = rules[name]
        if name.endswith("/"):
            reach.folders.add(name)
        else:
            inherited = walk(os.path.dirname(name) + "/", path + [name])
            reach.folders |= inherited.folders
            reach.stems |= inherited.stems
            reach.libraries |= inherited.libraries
            reach.anything |= inherited.anything
        for item in rule.items:
            if item == "*":
                reach.anything = True
            elif item.startswith("<"):
                reach.libraries.add(item)
            elif item.endswith("/"):
                if item in rules:
                    used = walk(item, path + [name])
                    reach.folders |= used.folders
                    reach.stems |= used.stems
                    reach.anything |= used.anything
            else:
                reach.stems.add(stem(item))
        done[name] = reach
        return reach

    for name in rules:
        walk(name, [])
    return done


def owner(rules, path):
    """The deepest folder with a line that holds path."""
    folder = os.path.dirname(path)
    while True:
        if folder + "/" in rules:
            return folder + "/"
        if not folder:
            return None
        folder = os.path.dirname(folder)


def may_use(reach, rules, path):
    return reach.anything or owner(rules, path) in reach.folders or stem(path) in reach.stems


def uses_part(reach, folder):
    """Whether reach may use some files of folder, not all."""
    return folder is not None and any(s.startswith(folder) for s in reach.stems)


def refusal(reach, rules, path):
    """How to say that reach may not use path."""
    folder = owner(rules, path)
    return f"{reach.name} may not use {path if folder is None or uses_part(reach, folder) else folder}"


# --- the tree --------------------------------------------------------------

def walk_tree():
    code, cmake = [], []
    for top, dirs, files in os.walk(ROOT):
        relative = os.path.relpath(top, ROOT)
        relative = "" if relative == "." else relative + "/"
        # Build trees, node's modules and dot folders are not ours.
        dirs[:] = sorted(d for d in dirs if not d.startswith(".") and not (not relative and d in ("build", "node_modules"))
                         and not os.path.exists(os.path.join(top, d, "CMakeCache.txt")))
        for f in sorted(files):
            if f.endswith(CODE):
                code.append(relative + f)
            elif f == "CMakeLists.txt" or f.endswith(".cmake"):
                cmake.append(relative + f)
    return code, cmake


def reach_of(rules, reaches, path):
    if path in rules:
        return reaches[path]
    folder = owner(rules, path)
    return reaches.get(folder) if folder else None


def check_folders(rules, reaches, code):
    first = {}
    for path in code:
        first.setdefault(os.path.dirname(path), path)
    for folder, path in sorted(first.items()):
        if folder + "/" in rules:
            continue
        above = owner(rules, path)
        if above is None or not reaches[above].anything:
            problem(path, None, f"{folder + '/' if folder else 'the top folder'} has code but no line in layers.txt")


QUOTED = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ANGLED = re.compile(r"^\s*#\s*include\s*<([^>]+)>")


def check_includes(rules, reaches, code):
    count = 0
    for path in code:
        reach = reach_of(rules, reaches, path)
        if reach is None:
            continue  # its folder is reported
        for n, line in enumerate(open(os.path.join(ROOT, path), encoding="utf-8", errors="replace"), 1):
            if "include" not in line:
                continue
            m = QUOTED.match(line)
            if m:
                count += 1
                beside = os.path.normpath(os.path.join(os.path.dirname(path), m.group(1)))
                target = beside if exists(beside) else os.path.normpath(m.group(1))
                if target.startswith(".."):
                    problem(path, n, f'includes "{m.group(1)}", outside the tree')
                elif not may_use(reach, rules, target):
                    problem(path, n, f'includes "{m.group(1)}": {refusal(reach, rules, target)}')
                continue
            m = ANGLED.match(line)
            if m:
                header = "<" + m.group(1)
                for library in LIBRARIES:
                    if header.startswith(library) and not reach.anything and library not in reach.libraries:
                        problem(path, n, f"includes {header}>: {reach.name} may not use {library}")
    return count


# --- CMake -----------------------------------------------------------------

CALL = re.compile(r"(?<![\w$])(polysnap_module|polysnap_command|add_library|add_executable|target_link_libraries)\s*\(",
                  re.IGNORECASE)
ARGUMENT = re.compile(r'"[^"]*"|[^\s()"]+')


def cmake_calls(path):
    text = open(os.path.join(ROOT, path), encoding="utf-8").read()
    # Comments become blanks so that offsets keep their lines.
    text = re.sub(r'"[^"]*"|#[^\n]*', lambda m: m.group(0) if m.group(0)[0] == '"' else " " * len(m.group(0)), text)
    for m in CALL.finditer(text):
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        arguments = [(a.group(0).strip('"'), text.count("\n", 0, a.start()) + 1)
                     for a in ARGUMENT.finditer(text, m.end(), i - 1)]
        yield m.group(1).lower(), arguments


def folder_sources(folder, excluded=()):
    """What polysnap_module and a glob take from a folder: its .cpp files but
    the mains, or its headers when it has none."""
    def listed(pattern):
        return sorted(os.path.relpath(p, ROOT) for p in glob.glob(os.path.join(ROOT, folder, pattern)))
    sources = [s for s in listed("*.cpp") if not s.endswith("_main.cpp") and os.path.basename(s) not in excluded]
    return sources or listed("*.h") or [folder + "/"]


def sources_of(folder, arguments):
    """A target's own files, or None when a variable names them (a glob of
    the folder)."""
    files = []
    for argument in arguments:
        if argument.startswith("$<"):
            continue
        for prefix in ("${PROJECT_SOURCE_DIR}/", "${CMAKE_SOURCE_DIR}/"):
            if argument.startswith(prefix):
                argument = os.path.relpath(os.path.join(ROOT, argument[len(prefix):]), os.path.join(ROOT, folder))
        argument = argument.removeprefix("${CMAKE_CURRENT_SOURCE_DIR}/")
        if "$" in argument:
            return None
        files.append(os.path.normpath(os.path.join(folder, argument)))
    return files


def check_links(rules, reaches, cmake):
    libraries, units, links = {}, {}, []
    for path in cmake:
        folder = os.path.dirname(path)
        here = folder + "/" if folder else ""
        for command, arguments in cmake_calls(path):
            names = [a for a, _ in arguments]
            if not names or "ALIAS" in names or "IMPORTED" in names:
                continue
            target = names[0]
            if command == "polysnap_module":
                excluded = [names[i + 1] for i in range(len(names) - 1) if names[i] == "EXCLUDE"]
                target = "ps_" + target
                libraries[target] = folder_sources(folder, excluded)
                units[target] = [here]
                links += [(path, target, a) for a in arguments[1:] if a[0] != "EXCLUDE" and a[0] not in excluded]
            elif command == "add_library":
                sources = sources_of(folder, [a for a in names[1:] if a not in LIBRARY_KINDS])
                libraries[target] = sources or folder_sources(folder)
                units[target] = sources or [here]
            elif command in ("add_executable", "polysnap_command"):
                end = min(names.index(k) if k in names else len(names) for k in ("DYNAMIC", "LIBS"))
                units[target] = sources_of(folder, names[1:end]) or [here]
                if "LIBS" in names:
                    links += [(path, target, a) for a in arguments[names.index("LIBS") + 1:]]
            elif command == "target_link_libraries":
                links += [(path, target, a) for a in arguments[1:]]
    count = 0
    for path, target, (item, line) in links:
        folder = os.path.dirname(path)
        unit = units.get(target, [folder + "/" if folder else ""])
        reaches_here = [r for r in (reach_of(rules, reaches, u) for u in unit) if r]
        if not reaches_here:
            continue  # the folder is reported
        if item.startswith("ps_"):
            count += 1
            sources = libraries.get(item)
            if sources is None:
                problem(path, line, f"links {item}, which no CMakeLists.txt defines")
            elif not any(may_use(r, rules, s) for r in reaches_here for s in sources):
                reach, folder = reaches_here[0], owner(rules, sources[0])
                if uses_part(reach, folder):
                    problem(path, line, f"links {item}: {reach.name} may use none of its files")
                else:
                    problem(path, line, f"links {item}: {reach.name} may not use {folder}")
            continue
        for header, prefix in LIBRARIES.items():
            if item.startswith(prefix):
                count += 1
                if not any(r.anything or header in r.libraries for r in reaches_here):
                    problem(path, line, f"links {item}: {reaches_here[0].name} may not use {header}")
    return count


# --- README.md -------------------------------------------------------------

def bullet(lines, start):
    """The (line number, text) pairs of the README bullet that starts so:
    its first line and what follows indented, blank lines inside included."""
    for i, line in enumerate(lines):
        if line.startswith(start):
            end = i + 1
            while end < len(lines) and (lines[end].startswith(" ") or
                                        not lines[end].strip() and end + 1 < len(lines) and lines[end + 1].startswith(" ")):
                end += 1
            return [(n + 1, lines[n]) for n in range(i, end)]
    return None


def check_readme(rules):
    lines = open(os.path.join(ROOT, "README.md"), encoding="utf-8").read().split("\n")
    order = bullet(lines, "- Dependencies run one way")
    if order is None:
        problem("README.md", 0, "no '- Dependencies run one way' bullet")
    else:
        # The copy is the bullet's code block, indented past the text.
        copy = [(n, " ".join(t.split())) for n, t in order if t.startswith("      ") and t.strip()]
        wanted = [(r.line, " ".join(f"{r.name}: {' '.join(r.items)}".split())) for r in rules.values()]
        a, b = [t for _, t in copy], [t for _, t in wanted]
        for op, i1, i2, j1, j2 in difflib.SequenceMatcher(None, a, b, autojunk=False).get_opcodes():
            if op == "equal":
                continue
            for k in range(max(i2 - i1, j2 - j1)):
                if i1 + k < i2 and j1 + k < j2:
                    problem("README.md", copy[i1 + k][0],
                            f"'{a[i1 + k]}' where layers.txt:{wanted[j1 + k][0]} has '{b[j1 + k]}'")
                elif i1 + k < i2:
                    problem("README.md", copy[i1 + k][0], f"'{a[i1 + k]}' is not in layers.txt")
                else:
                    at = copy[i1 - 1][0] if i1 else order[0][0]
                    problem("README.md", at, f"lacks layers.txt:{wanted[j1 + k][0]} '{b[j1 + k]}'")
    layout = bullet(lines, "- Layout:")
    if layout is None:
        problem("README.md", 0, "no '- Layout:' bullet")
    else:
        text = " ".join(t for _, t in layout)
        for name in rules:
            if name.endswith("/") and f"`{name}`" not in text:
                problem("README.md", layout[0][0], f"the layout does not name `{name}`")


def main():
    rules = read_rules()
    if problems:
        # Without a sound order the rest would only repeat the fault.
        print("\n".join(problems))
        return 1
    reaches = closures(rules)
    if problems:
        print("\n".join(problems))
        return 1
    code, cmake = walk_tree()
    check_folders(rules, reaches, code)
    includes = check_includes(rules, reaches, code)
    links = check_links(rules, reaches, cmake)
    check_readme(rules)
    for line in problems:
        print(line)
    if problems:
        return 1
    print(f"layer_order: {len(code)} files, {includes} includes and {links} links follow layers.txt")
    return 0


if __name__ == "__main__":
    sys.exit(main())
