#!/usr/bin/env bash
# Builds every C/C++ library the web build links, from Debian's own source packages, with
# Emscripten: scripts/web-libs.sh BUILD_DIR. Prints the prefixes, one a line, on stdout.
#
# The sources come through a private apt configuration under BUILD_DIR/apt (a deb-src entry
# for the same archive and suite as the machine's), so the machine's own sources are left as
# they are. Each library is installed into a prefix of its own named by its package version,
# ~/.cache/lumapip-web/<package>-<version>-<recipe> (LUMAPIP_WEB_CACHE moves it), so a machine
# builds each one once and a new Debian version or recipe builds afresh beside the old.
# Everything is compiled with -pthread: the game's service threads run as Web Workers, and a
# wasm module with shared memory links only objects compiled for it.
set -euo pipefail

build_dir=$(realpath -m "$1")
cache=${LUMAPIP_WEB_CACHE:-$HOME/.cache/lumapip-web}
recipe=r1
jobs=${JOBS:-6}
apt_dir="$build_dir/apt"
sources_dir="$build_dir/sources"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/sources.list.d" "$sources_dir" "$cache"

# Debian's emcc runs its JavaScript optimiser with node, which finds Debian's node-acorn here.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

log() { echo "web-libs: $*" >&2; }

# The archive's address and keyring, taken from the machine's own entry for the main suite.
machine_sources=/etc/apt/sources.list.d/debian.sources
uri=$(awk '/^URIs:/ {print $2; exit}' "$machine_sources" 2>/dev/null || true)
keyring=$(awk '/^Signed-By:/ {print $2; exit}' "$machine_sources" 2>/dev/null || true)
uri=${uri:-http://deb.debian.org/debian}
keyring=${keyring:-/usr/share/keyrings/debian-archive-keyring.gpg}
cat >"$apt_dir/sources.list.d/deb-src.sources" <<EOF
Types: deb-src
URIs: $uri
Suites: bookworm
Components: main
Signed-By: $keyring
EOF
apt_options=(-o Dir::Etc::sourcelist=/dev/null -o "Dir::Etc::sourceparts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists" -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
  -o APT::Sandbox::User=root -o Debug::NoLocking=1)
if [ ! -f "$apt_dir/lists/updated" ] || [ -n "$(find "$apt_dir/lists/updated" -mtime +7)" ]; then
  log "reading the source index of Debian bookworm (private apt configuration)"
  apt-get "${apt_options[@]}" -qq update >&2
  touch "$apt_dir/lists/updated"
fi

# version PACKAGE: the source package's version in the archive.
version() {
  apt-cache "${apt_options[@]}" showsrc "$1" | awk '/^Version:/ {print $2; exit}'
}

# unpack PACKAGE: downloads the source package and unpacks it; prints the source folder.
unpack() {
  local package=$1 v tree
  v=$(version "$package")
  tree="$sources_dir/$package-${v//[:~]/_}"
  if [ ! -d "$tree" ]; then
    log "downloading the source of $package $v"
    (cd "$sources_dir" && apt-get "${apt_options[@]}" -qq source --download-only "$package=$v" >&2)
    local dsc
    dsc=$(ls "$sources_dir"/"${package}"_*.dsc | head -1)
    dpkg-source --no-check -x "$dsc" "$tree.unpacking" >&2
    mv "$tree.unpacking" "$tree"
  fi
  echo "$tree"
}

prefixes=()
# prefix_of PACKAGE [RECIPE]: the cache folder its build installs into.
prefix_of() { local v; v=$(version "$1"); echo "$cache/$1-${v//[:~]/_}-${2:-$recipe}"; }

cflags="-O2 -pthread"
prefix_path() { local IFS=';'; echo "${prefixes[*]}"; }

# cmake_library PACKAGE [SUBDIR] -- CMAKE OPTIONS: the common case, a CMake project.
cmake_library() {
  local package=$1 subdir=$2
  shift 3
  local prefix
  prefix=$(prefix_of "$package")
  if [ ! -f "$prefix/.built" ]; then
    local tree
    tree=$(unpack "$package")
    log "building $package into $prefix"
    rm -rf "$tree/build-web" "$prefix"
    emcmake cmake -S "$tree/$subdir" -B "$tree/build-web" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$(prefix_path)" \
      -DCMAKE_FIND_ROOT_PATH="$(prefix_path)" -DBUILD_SHARED_LIBS=OFF \
      -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cflags" "$@" >"$tree/build-web.log" 2>&1 ||
      { tail -30 "$tree/build-web.log" >&2; exit 1; }
    cmake --build "$tree/build-web" -j "$jobs" >>"$tree/build-web.log" 2>&1 &&
      cmake --install "$tree/build-web" >>"$tree/build-web.log" 2>&1 ||
      { tail -30 "$tree/build-web.log" >&2; exit 1; }
    touch "$prefix/.built"
  fi
  prefixes+=("$prefix")
}

# zlib: its own configure (Debian's copy leaves out the Windows files its CMake list names).
zlib_prefix=$(prefix_of zlib)
if [ ! -f "$zlib_prefix/.built" ]; then
  tree=$(unpack zlib)
  log "building zlib into $zlib_prefix"
  rm -rf "$zlib_prefix"
  (cd "$tree" && CFLAGS="$cflags" emconfigure ./configure --static --prefix="$zlib_prefix" &&
    emmake make -j "$jobs" libz.a && make install) >"$tree/build-web.log" 2>&1 ||
    { tail -30 "$tree/build-web.log" >&2; exit 1; }
  touch "$zlib_prefix/.built"
fi
prefixes+=("$zlib_prefix")
cmake_library libpng1.6 . -- -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_TOOLS=OFF
cmake_library freetype . -- -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_BROTLI=ON -DFT_REQUIRE_ZLIB=ON
cmake_library libsdl2 . -- -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=ON
cmake_library libsdl2-ttf . -- -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
# The game plays WAV effects and one Ogg Vorbis track: the mixer's own stb_vorbis decodes it.
cmake_library libsdl2-mixer . -- -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
  -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
  -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_WAVPACK=OFF
cmake_library fmtlib . -- -DFMT_TEST=OFF -DFMT_DOC=OFF
cmake_library spdlog . -- -DSPDLOG_FMT_EXTERNAL=ON -DSPDLOG_BUILD_EXAMPLE=OFF -DSPDLOG_BUILD_TESTS=OFF
cmake_library nlohmann-json3 . -- -DJSON_BuildTests=OFF
cmake_library cli11 . -- -DCLI11_BUILD_TESTS=OFF -DCLI11_BUILD_EXAMPLES=OFF -DCLI11_BUILD_DOCS=OFF

# SQLite: the source tree makes its one-file amalgamation with the machine's own compiler
# and tclsh; Emscripten compiles that file. Connections lock in exclusive mode, so a WAL
# journal keeps its index in the heap: the page has no shared memory (a mapped file is a
# private copy there, in 64 KiB pages that SQLite's 32 KiB unmapping cannot release, which
# leaves the C library's mapping lock taken and the next open waiting for ever).
sqlite_prefix=$(prefix_of sqlite3 r2)
if [ ! -f "$sqlite_prefix/.built" ]; then
  tree=$(unpack sqlite3)
  log "building sqlite3 into $sqlite_prefix"
  rm -rf "$tree/build-web" "$sqlite_prefix"
  mkdir -p "$tree/build-web" "$sqlite_prefix/lib" "$sqlite_prefix/include"
  (cd "$tree/build-web" && ../configure --disable-tcl >/dev/null && make sqlite3.c sqlite3.h &&
    emcc $cflags -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=1 -DSQLITE_DEFAULT_LOCKING_MODE=1 -c sqlite3.c -o sqlite3.o &&
    emar rcs "$sqlite_prefix/lib/libsqlite3.a" sqlite3.o &&
    cp sqlite3.h "$tree/src/sqlite3ext.h" "$sqlite_prefix/include/") \
    >"$tree/build-web.log" 2>&1 || { tail -30 "$tree/build-web.log" >&2; exit 1; }
  touch "$sqlite_prefix/.built"
fi
prefixes+=("$sqlite_prefix")

# OpenSSL: only libcrypto (the game's hashes, HMAC and random bytes), no assembly.
openssl_prefix=$(prefix_of openssl)
if [ ! -f "$openssl_prefix/.built" ]; then
  tree=$(unpack openssl)
  log "building openssl's libcrypto into $openssl_prefix"
  rm -rf "$openssl_prefix"
  (cd "$tree" && make distclean >/dev/null 2>&1 || true
    cd "$tree" && CC=emcc AR=emar RANLIB=emranlib CFLAGS="$cflags" ./Configure linux-generic32 \
      no-asm no-shared no-dso no-engine no-tests no-afalgeng no-ui-console \
      --prefix="$openssl_prefix" --libdir=lib &&
      make -j "$jobs" build_generated && make -j "$jobs" libcrypto.a &&
      mkdir -p "$openssl_prefix/lib" "$openssl_prefix/include" &&
      cp libcrypto.a "$openssl_prefix/lib/" && cp -r include/openssl "$openssl_prefix/include/") \
    >"$tree/build-web.log" 2>&1 || { tail -30 "$tree/build-web.log" >&2; exit 1; }
  touch "$openssl_prefix/.built"
fi
prefixes+=("$openssl_prefix")

printf '%s\n' "${prefixes[@]}"
