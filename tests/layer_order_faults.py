#!/usr/bin/env python3
"""layer_order.py over a small tree of its own, once clean and once per
fault: each fault must come out as its one line, and what the order allows
(transitively, by a file's own line, above a *) must pass."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "layer_order.py")

ORDER = """\
base/:
scene/: base/
view/: scene/
lib/: base/ <SDL
app/: view/ lib/thing.h
app/main.cpp: lib/
tests/: *
"""

README = """\
- Layout: `base/`, `scene/`, `view/`, `lib/`, `app/`, `tests/`.
- Dependencies run one way:

""" + "".join("      " + line + "\n" for line in ORDER.splitlines()) + "\n- Next.\n"

TREE = {
    "layers.txt": ORDER,
    "README.md": README,
    "base/a.h": "",
    "base/CMakeLists.txt": "polysnap_module(base)\n",
    "scene/s.h": '#include "base/a.h"\n',
    "scene/s.cpp": '#include "scene/s.h"\n',
    "scene/CMakeLists.txt": "polysnap_module(scene ps_base)\n",
    "view/v.h": '#include "scene/s.h"\n',
    "view/v.cpp": "",
    "view/CMakeLists.txt": "polysnap_module(view ps_scene)\n",
    "lib/thing.h": "#include <SDL.h>\n",
    "lib/thing.cpp": "",
    "lib/other.h": "",
    "lib/other.cpp": "",
    "lib/CMakeLists.txt": ("polysnap_module(lib EXCLUDE other.cpp ps_base SDL2::SDL2)\n"
                           "add_library(ps_other STATIC other.cpp)\n"),
    "app/app.cpp": '#include "view/v.h"\n#include "lib/thing.h"\n',
    "app/main.cpp": '#include "lib/other.h"\n',
    "app/CMakeLists.txt": ("polysnap_module(app ps_view ps_lib)\n"
                           "add_executable(app_main main.cpp)\n"
                           "target_link_libraries(app_main PRIVATE ps_app\n  ps_other)\n"),
    "tests/x/t.cpp": '#include "app/main.cpp"\n#include <SDL.h>\n',
}

# (what, changed files, the lines it must print; none: it passes)
CASES = [
    ("a layer two below, through the one between", {"view/v.cpp": '#include "base/a.h"\n'}, []),
    ("a file of a folder it may not use", {"app/app.cpp": '#include "lib/other.h"\n'},
     ['app/app.cpp:1: includes "lib/other.h": app/ may not use lib/other.h']),
    ("upwards", {"scene/s.cpp": '#include "scene/s.h"\n#include "view/v.h"\n'},
     ['scene/s.cpp:2: includes "view/v.h": scene/ may not use view/']),
    ("a file's own line does not widen its folder", {"app/app.cpp": '#include "lib/other.h"\n',
                                                     "app/main.cpp": '#include "lib/other.h"\n'},
     ['app/app.cpp:1: includes "lib/other.h": app/ may not use lib/other.h']),
    ("a library outside its line", {"scene/s.cpp": "#include <SDL2/SDL.h>\n"},
     ["scene/s.cpp:1: includes <SDL2/SDL.h>: scene/ may not use <SDL"]),
    ("a library is not passed on", {"app/main.cpp": "#include <SDL.h>\n"},
     ["app/main.cpp:1: includes <SDL.h>: app/main.cpp may not use <SDL"]),
    ("a module's link upwards", {"scene/CMakeLists.txt": "polysnap_module(scene ps_base\n  ps_view)\n"},
     ["scene/CMakeLists.txt:2: links ps_view: scene/ may not use view/"]),
    ("a library of files the folder may not use",
     {"app/CMakeLists.txt": "polysnap_module(app ps_view ps_lib ps_other)\n"},
     ["app/CMakeLists.txt:1: links ps_other: app/ may use none of its files"]),
    ("a third-party link outside its line", {"view/CMakeLists.txt": "polysnap_module(view ps_scene)\n"
                                             "target_link_libraries(ps_view PRIVATE SDL2::SDL2) # SDL2::SDL2\n"},
     ["view/CMakeLists.txt:2: links SDL2::SDL2: view/ may not use <SDL"]),
    ("a library nobody defines", {"view/CMakeLists.txt": "polysnap_module(view ps_scene ps_gone)\n"},
     ["view/CMakeLists.txt:1: links ps_gone, which no CMakeLists.txt defines"]),
    ("a folder without a line", {"scene/deep/d.cpp": "", "tests/x/deep/d.cpp": ""},
     ["scene/deep/d.cpp: scene/deep/ has code but no line in layers.txt"]),
    ("a circle", {"layers.txt": ORDER.replace("scene/: base/", "scene/: base/ view/")},
     ["layers.txt:2: the order runs in a circle: scene/ -> view/ -> scene/"]),
    ("the README's copy behind the file", {"layers.txt": ORDER.replace("view/: scene/", "view/: scene/ lib/")},
     ["README.md:6: 'view/: scene/' where layers.txt:3 has 'view/: scene/ lib/'"]),
    ("a folder the layout leaves out", {"README.md": README.replace(" `lib/`,", "")},
     ["README.md:1: the layout does not name `lib/`"]),
]


def run(changes):
    with tempfile.TemporaryDirectory() as root:
        for name, text in {**TREE, **changes}.items():
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout.splitlines()


def main():
    failed = 0
    for what, changes, wanted in [("the clean tree", {}, [])] + CASES:
        status, lines = run(changes)
        if wanted and (status != 1 or lines != wanted) or not wanted and (status != 0 or len(lines) != 1):
            failed += 1
            print(f"{what}: status {status}, printed {lines}, wanted {wanted or 'a pass'}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
