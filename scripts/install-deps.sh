#!/usr/bin/env bash
# Installs the Debian packages Lumapip needs to build, test and play, and only those
# that are missing. Safe to run again; the README's commands call it first.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake pkg-config git ccache
  # libraries
  libsqlite3-dev sqlite3 libpng-dev libcurl4-openssl-dev nlohmann-json3-dev libfmt-dev
  libcli11-dev libssl-dev libspdlog-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libjpeg62-turbo-dev libespeak-ng-dev espeak-ng-data gettext
  # the shared server: Beast and Asio (header-only), libpq, PostgreSQL 15 itself
  libboost1.81-dev libpq-dev postgresql-15
  # tests, benchmarks and the format check
  libgtest-dev libgmock-dev googletest libbenchmark-dev python3 curl clang-format openssl
  # benchmark floors
  redis-server libstb-dev libspng-dev nginx nghttp2-client
  # the fuzz targets (libFuzzer and the sanitizer runtimes of clang 14)
  clang-14 libclang-rt-14-dev
  # window tests without a display, fonts, sound generation
  xvfb xauth fonts-comfortaa fonts-dejavu-core sox
)

bash "$(dirname "$0")/apt-install.sh" install-deps "${packages[@]}"
