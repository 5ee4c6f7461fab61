#!/usr/bin/env bash
# Cross-builds the game for 64-bit ARM and runs every test under emulation (qemu-user through
# binfmt_misc), then prints how many passed and how long they took. Installs what is missing.
#   scripts/test-arm64.sh                 build-arm64/, -j6, every test
#   JOBS=N scripts/test-arm64.sh          another number of parallel compiles and tests
#   TEST_JOBS=N                           another number of parallel tests (default: JOBS)
#   scripts/test-arm64.sh CTEST-ARGS...   a choice of tests, e.g. -LE app leaves the app's out
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-6}
test_jobs=${TEST_JOBS:-$jobs}

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
say() { echo "test-arm64: $*" >&2; }
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# Step 1: the native packages (the sqlite3 shell, python3, Xvfb and clang-format stay native).
bash scripts/install-deps.sh

# Step 2: the cross toolchain, the emulator, and the :arm64 development package of every
# library scripts/install-deps.sh names. Header-only packages (Architecture: all) serve both.
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  say "adding the arm64 architecture to dpkg"
  "${sudo_cmd[@]}" dpkg --add-architecture arm64
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
fi
# Left out: the fuzzing runtime and the benchmark libraries (the arm64 preset builds neither),
# and libpq-dev, which cannot sit beside the native one: the build takes the native libpq
# headers with libpq5:arm64 (cmake/aarch64-linux-gnu.cmake says why that is sound).
wanted=(crossbuild-essential-arm64 qemu-user-static libpq5:arm64)
for p in $(grep -oE '\blib[a-z0-9.+-]+-dev\b' scripts/install-deps.sh | sort -u); do
  case "$p" in libpq-dev | libclang-rt-14-dev | libbenchmark-dev | libstb-dev | libspng-dev) continue ;; esac
  arch=$(apt-cache show --no-all-versions "$p" 2>/dev/null | sed -n 's/^Architecture: //p' | head -1)
  if [ "$arch" = all ]; then
    wanted+=("$p")
  else
    wanted+=("$p:arm64")
  fi
done
# SDL2_mixer's FluidSynth wants a JACK, and apt finds a co-installable one only when it is
# named: this swaps the native JACK library for JACK2's too (the native build still links).
wanted+=(libjack-jackd2-dev:arm64)
missing=()
for p in "${wanted[@]}"; do
  installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  say "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi

# Step 3: the emulator for arm64 programs. CTest starts the test programs through qemu itself,
# but the app tests start the game as a child process, which only binfmt_misc can run.
# qemu with -L /usr/aarch64-linux-gnu is no substitute: that libc is not the multiarch one the
# build links against, and tests hang or fail under it.
binfmt=/proc/sys/fs/binfmt_misc
if [ ! -e "$binfmt/register" ]; then
  say "mounting binfmt_misc on $binfmt"
  if ! "${sudo_cmd[@]}" mount -t binfmt_misc binfmt_misc "$binfmt"; then
    say "cannot mount binfmt_misc (this needs root, and in a container the rights to mount);"
    say "ask the machine's owner to run: mount -t binfmt_misc binfmt_misc $binfmt"
    exit 1
  fi
fi
if [ ! -e "$binfmt/qemu-aarch64" ]; then
  say "registering qemu-aarch64 from /usr/lib/binfmt.d/qemu-aarch64.conf"
  rule=$(grep -v '^#' /usr/lib/binfmt.d/qemu-aarch64.conf | grep -m1 ':qemu-aarch64:')
  if ! printf '%s' "$rule" | "${sudo_cmd[@]}" tee "$binfmt/register" >/dev/null; then
    say "cannot register qemu-aarch64 with binfmt_misc (it needs root on the host's kernel)"
    exit 1
  fi
fi
if ! grep -qx enabled "$binfmt/qemu-aarch64"; then
  say "qemu-aarch64 is registered but disabled: echo 1 > $binfmt/qemu-aarch64 enables it"
  exit 1
fi
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf 'int main(void) { return 0; }\n' >"$probe/probe.c"
aarch64-linux-gnu-gcc-12 "$probe/probe.c" -o "$probe/probe"
if ! "$probe/probe"; then
  say "an arm64 program does not start through binfmt_misc; see $binfmt/qemu-aarch64"
  exit 1
fi

# Step 4: the cross build and every test under emulation.
start=$(date +%s)
cmake --preset arm64 >/dev/null
cmake --build --preset arm64 -j "$jobs"
built=$(date +%s)
log="build-arm64/ctest-arm64.log"
status=0
ctest --preset arm64 -j "$test_jobs" --no-tests=error "$@" 2>&1 | tee "$log" || status=$?
ended=$(date +%s)

counts=$(sed -nE 's/.* ([0-9]+) tests? failed out of ([0-9]+)$/\1 \2/p' "$log" | tail -1)
echo
if [ -n "$counts" ]; then
  read -r failed total <<<"$counts"
  echo "arm64 under emulation: $((total - failed)) of $total tests passed in $((ended - built)) s," \
    "after a $((built - start)) s build"
else
  echo "arm64 under emulation: no test summary (see $log)"
fi
exit "$status"
