#!/usr/bin/env python3
"""Fails when an include crosses the layers' arrows.

Every #include of a source under a layer's folder must name a header of a layer that the
layer may use, and only the SDL backend may include SDL itself:

    app -> scenes -> controllers -> platform -> engine -> core;  backends (engine/headless,
    engine/sdl) sit on engine and only app picks one.  The server may use the core and
    nothing else of the engine or the platform, never a controller, a scene or SDL.  The
    core (the files cmake/CoreFiles.txt lists, in the engine's and the platform's folders)
    includes only itself.  The web build's page services
    (engine/web) are the only code that includes Emscripten; the platform's browser
    implementations (platform/web) reach the page through them.

The controllers have an inner order of their own:

    board, screens, content, accounts, leaderboard  (they call each other as the game goes)
      -> services -> data -> state

state/ holds the shared state and the small tables and keys everything else needs, so the
stores and services never reach up into the board or the screens for a constant.

Tests, benchmarks, fuzz targets and tools may include anything.

    tools/check-layers.py [ROOT]     ROOT defaults to the repository this file is in
"""
import os
import re
import sys

def core_files(root):
    """The core's headers and the sources beside them, from cmake/CoreFiles.txt (none when it is missing)."""
    try:
        with open(os.path.join(root, "cmake", "CoreFiles.txt"), encoding="utf-8") as listing:
            headers = [line.strip() for line in listing if line.strip() and not line.startswith("#")]
    except FileNotFoundError:
        return set()
    return {name for header in headers for name in (header, header[:-2] + ".cpp")}


CONTROLLERS = ["state", "board", "data", "screens", "content", "accounts", "leaderboard", "services"]
ENGINE = ["core", "engine", "engine/ui"]
# Each controller folder and the controller folders it may include, bottom first.
CONTROLLER_ORDER = [
    ("state", ["state"]),
    ("data", ["state", "data"]),
    ("services", ["state", "data", "services"]),
    *[(c, CONTROLLERS) for c in ["board", "screens", "content", "accounts", "leaderboard"]],
]

# The layers, most specific folder first; each maps to the folders its sources may include.
LAYERS = [
    ("engine/headless", ENGINE + ["engine/headless"]),
    ("engine/sdl", ENGINE + ["engine/sdl", "SDL"]),
    ("engine/web", ENGINE + ["engine/web", "emscripten"]),
    ("engine", ENGINE),
    ("platform/web", ENGINE + ["engine/web", "platform", "platform/web"]),
    ("platform", ENGINE + ["platform"]),
    *[(c, ENGINE + ["platform"] + allowed) for c, allowed in CONTROLLER_ORDER],
    ("scenes", ENGINE + ["platform"] + CONTROLLERS + ["scenes"]),
    ("server", ["core", "server"]),
    ("app", ENGINE + ["engine/headless", "engine/sdl", "engine/web", "platform", "platform/web"] + CONTROLLERS
     + ["scenes", "app"]),
]
UNCHECKED = ("tests", "bench", "fuzz", "tools", "build")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SDL_HEADER = re.compile(r"^SDL2?(/|_|\.h)")
EMSCRIPTEN_HEADER = re.compile(r"^emscripten(/|\.h)")


CORE = set()  # the core's files, read by check()


def layer_of(path):
    """The layer whose folder holds `path` (relative to the root), "core" for a core file, or None."""
    if path in CORE:
        return "core"
    for folder, _ in LAYERS:
        if path == folder or path.startswith(folder + "/"):
            return folder
    return None


def target_of(root, source, kind, name):
    """The layer folder an include names: "SDL", "emscripten", a layer folder, or None (a system header)."""
    if kind == "<":
        if EMSCRIPTEN_HEADER.match(name):
            return "emscripten"
        return "SDL" if SDL_HEADER.match(name) else None
    # A quoted include is looked up beside the including file first, then from the root.
    beside = os.path.normpath(os.path.join(os.path.dirname(source), name))
    path = beside if os.path.exists(os.path.join(root, beside)) else os.path.normpath(name)
    return layer_of(path) or ("SDL" if SDL_HEADER.match(name) else None)


def check(root):
    CORE.clear()
    CORE.update(core_files(root))
    allowed_by_layer = dict(LAYERS, core=["core"])
    faults = []
    for top, dirs, files in os.walk(root):
        rel_top = os.path.relpath(top, root)
        if rel_top == ".":
            dirs[:] = [d for d in dirs if d not in UNCHECKED and not d.startswith(".") and not d.startswith("build")]
        for file in files:
            if not file.endswith((".h", ".hpp", ".cpp", ".cc")):
                continue
            source = os.path.normpath(os.path.join(rel_top, file))
            layer = layer_of(source)
            if layer is None:
                continue
            allowed = allowed_by_layer[layer]
            with open(os.path.join(root, source), encoding="utf-8", errors="replace") as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = target_of(root, source, *match.groups())
                    if target is not None and target not in allowed:
                        faults.append(f"{source}:{number}: {layer} may not include {match.group(2)} ({target})")
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"check-layers: {len(faults)} include(s) cross the layers' arrows", file=sys.stderr)
        return 1
    print("check-layers: every include follows the layers' arrows")
    return 0


if __name__ == "__main__":
    sys.exit(main())
