#!/usr/bin/env python3
"""The layering check passes on the repository and fails on each planted wrong include."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHECK = os.path.join(ROOT, "tools", "check-layers.py")
SOURCES = ["app", "engine", "platform", "scenes", "state", "board", "data", "screens", "content",
           "accounts", "leaderboard", "services", "tests"]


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
            ("scenes/MenuScene.cpp", '"app/App.h"', "the app below the app"),
            ("app/App.cpp", "<SDL.h>", "SDL above the backend"),
            ("engine/Fresh.h", '"../board/Tile.h"', "a relative path out of the engine"),
            ("engine/sdl/SdlBackend.cpp", "<emscripten.h>", "Emscripten outside the page services"),
            ("platform/web/BrowserSpeech.cpp", "<emscripten/fetch.h>", "Emscripten in the platform"),
            ("platform/tree/TreeRef.cpp", '"engine/web/BrowserPage.h"', "the page services in the platform"),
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


if __name__ == "__main__":
    unittest.main()
