#!/usr/bin/env python3
"""The layering check passes on the repository and fails on each planted wrong include; the
build refuses the same includes (given the build folder: check_layers_test.py [BUILD])."""
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHECK = os.path.join(ROOT, "tools", "check-layers.py")
SOURCES = ["app", "engine", "platform", "scenes", "state", "board", "data", "screens", "content",
           "accounts", "leaderboard", "services", "server", "cmake", "tests"]


def run_check(root):
    return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)


def copy_of_sources(folder):
    for name in SOURCES:
        if os.path.isdir(os.path.join(ROOT, name)):
            shutil.copytree(os.path.join(ROOT, name), os.path.join(folder, name))


def plant(root, source, include):
    path = os.path.join(root, source)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "a") as file:
        file.write(f"\n#include {include}\n")


class CheckLayersTest(unittest.TestCase):
    def test_the_repository_follows_the_arrows(self):
        result = run_check(ROOT)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_each_planted_wrong_include_fails(self):
        cases = [
            ("engine/Engine.cpp", '"board/GridHandller.h"', "a game header in the engine"),
            ("engine/ui/Button.cpp", '"engine/sdl/SdlBackend.h"', "a backend in the engine"),
            ("engine/Log.cpp", "<SDL.h>", "SDL in the engine"),
            ("platform/Services.cpp", '"data/DataController.h"', "a controller in the platform"),
            ("board/Tile.cpp", "<SDL2/SDL.h>", "SDL in a controller"),
            ("board/Tile.cpp", '"engine/sdl/SdlRenderer.h"', "the SDL backend in a controller"),
            ("data/DataController.cpp", '"scenes/GameScene.h"', "a scene below the scenes"),
            ("state/Globals.cpp", '"screens/UIHandller.h"', "a screen in the shared state"),
            ("data/ReplayFile.cpp", '"board/GridHandller.h"', "the board in the stores"),
            ("services/AdManager.cpp", '"screens/UIHandller.h"', "a screen in the services"),
            ("scenes/MenuScene.cpp", '"app/App.h"', "the app below the app"),
            ("app/App.cpp", "<SDL.h>", "SDL above the backend"),
            ("engine/Fresh.h", '"../board/Tile.h"', "a relative path out of the engine"),
            ("engine/sdl/SdlBackend.cpp", "<emscripten.h>", "Emscripten outside the page services"),
            ("platform/web/BrowserSpeech.cpp", "<emscripten/fetch.h>", "Emscripten in the platform"),
            ("platform/tree/TreeRef.cpp", '"engine/web/BrowserPage.h"', "the page services in the platform"),
            ("server/tree/TreeStore.cpp", '"platform/Services.h"', "the platform beyond the core in the server"),
            ("server/app/Server.cpp", '"engine/Engine.h"', "the engine beyond the core in the server"),
            ("platform/tree/TreeValue.cpp", '"platform/tree/TreeRef.h"', "the platform in the core"),
            ("engine/Log.cpp", '"engine/Engine.h"', "the engine in the core"),
        ]
        for source, include, what in cases:
            with self.subTest(what), tempfile.TemporaryDirectory(prefix="lumapip-layers-") as copy:
                copy_of_sources(copy)
                plant(copy, source, include)
                result = run_check(copy)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(source, result.stdout)

    def test_tests_and_the_backend_may_include_what_they_need(self):
        with tempfile.TemporaryDirectory(prefix="lumapip-layers-") as copy:
            copy_of_sources(copy)
            plant(copy, "tests/engine/Anything.cpp", '"board/GridHandller.h"')
            plant(copy, "engine/sdl/SdlBackend.cpp", "<SDL.h>")
            plant(copy, "app/App.cpp", '"engine/sdl/SdlBackend.h"')
            plant(copy, "engine/web/BrowserPage.cpp", "<emscripten/threading.h>")
            plant(copy, "platform/web/TreeHttp.cpp", '"engine/web/BrowserFetch.h"')
            result = run_check(copy)
            self.assertEqual(result.returncode, 0, result.stdout)


BUILD = None  # the build folder, when the test is given one
# The compiler's word in a build's command, a cross compiler's too (aarch64-linux-gnu-g++-12).
COMPILER = re.compile(r"(^|/)([\w.]+-)*(c\+\+|g\+\+|clang\+\+|em\+\+)(-[0-9.]+)?$")


def compile_with_flags_of(source, include):
    """Compiles `#include include` with the flags the build gives `source`: 0 when it compiles."""
    with open(os.path.join(BUILD, "compile_commands.json")) as file:
        commands = json.load(file)
    entry = next(e for e in commands if os.path.normpath(e["file"]) == os.path.join(ROOT, source))
    words = shlex.split(entry["command"])
    words = words[next(i for i, w in enumerate(words) if COMPILER.search(w)):]
    flags, skip = [], False
    for word in words[1:]:
        if skip:
            skip = False
        elif word in ("-o", "-c", "-MF", "-MT", "-MQ"):
            skip = True
        elif word not in ("-MD", "-MMD") and os.path.normpath(word) != os.path.join(ROOT, source):
            flags.append(word)
    with tempfile.TemporaryDirectory(prefix="lumapip-layers-") as folder:
        planted = os.path.join(folder, "planted.cpp")
        with open(planted, "w") as file:
            file.write(f"#include {include}\n")
        result = subprocess.run([words[0], *flags, "-fsyntax-only", planted], cwd=entry["directory"],
                                capture_output=True, text=True)
    return result.returncode


@unittest.skipUnless(os.environ.get("LUMAPIP_BUILD_DIR"), "the build folder is not given")
class BuildRefusesWrongIncludesTest(unittest.TestCase):
    def test_each_wrong_include_fails_to_compile_and_a_right_one_compiles(self):
        # (a source of the layer, an include it may not use, one it may use, what is planted)
        cases = [
            ("engine/Random.cpp", '"board/GridHandller.h"', '"engine/Log.h"', "a game header in the engine"),
            ("engine/Random.cpp", "<SDL2/SDL.h>", "<vector>", "SDL in the engine"),
            ("engine/Random.cpp", '"engine/sdl/SdlBackend.h"', '"engine/ui/Button.h"', "a backend in the engine"),
            ("engine/headless/HeadlessBackend.cpp", '"engine/sdl/SdlRenderer.h"', '"engine/Engine.h"',
             "the SDL backend in the headless one"),
            ("platform/Services.cpp", '"data/DataController.h"', '"engine/Log.h"', "a controller in the platform"),
            ("state/Globals.cpp", '"screens/UIHandller.h"', '"state/GameMode.h"', "a screen in the shared state"),
            ("data/ReplayFile.cpp", '"board/GridHandller.h"', '"state/DailyDate.h"', "the board in the stores"),
            ("services/AdManager.cpp", '"screens/UIHandller.h"', '"data/DataController.h"', "a screen in the services"),
            ("board/Tile.cpp", '"scenes/GameScene.h"', '"screens/UIHandller.h"', "a scene below the scenes"),
            ("board/Tile.cpp", "<SDL.h>", '"platform/Services.h"', "SDL in a controller"),
            ("scenes/MenuScene.cpp", '"app/App.h"', '"board/GridHandller.h"', "the app below the app"),
            ("app/App.cpp", "<SDL.h>", '"engine/sdl/SdlBackend.h"', "SDL above the backend"),
            ("engine/sdl/SdlBackend.cpp", '"platform/Services.h"', "<SDL.h>", "the platform in the backend"),
        ]
        if os.path.isdir(os.path.join(ROOT, "server")):
            cases += [
                ("server/main/main.cpp", '"board/GridHandller.h"', '"platform/tree/TreeValue.h"',
                 "a controller in the server"),
                ("server/main/main.cpp", '"platform/Services.h"', '"engine/Log.h"',
                 "the platform beyond the core in the server"),
                ("server/tree/TreeStore.cpp", '"engine/Engine.h"', '"platform/play/DailyBoard.h"',
                 "the engine beyond the core in the server"),
            ]
        cases.append(("platform/tree/TreeValue.cpp", '"platform/tree/TreeRef.h"', '"engine/Log.h"',
                      "the platform in the core"))
        with open(os.path.join(BUILD, "compile_commands.json")) as file:
            built = {os.path.normpath(e["file"]) for e in json.load(file)}
        for source, wrong, right, what in cases:
            if os.path.join(ROOT, source) not in built:
                continue  # a part this build leaves out (the server of a build without one)
            with self.subTest(what):
                self.assertEqual(compile_with_flags_of(source, right), 0, f"{right} in {source}")
                self.assertNotEqual(compile_with_flags_of(source, wrong), 0, f"{wrong} in {source}")


if __name__ == "__main__":
    BUILD = os.environ.get("LUMAPIP_BUILD_DIR")
    unittest.main()
