# Cross-building for 64-bit ARM (the processors of phones) with Debian's cross toolchain
# (crossbuild-essential-arm64) and the :arm64 development packages of every dependency.
# The built programs run on this machine through qemu-user: CTest and test discovery start
# them through the emulator below, and the game's own child processes reach it through
# binfmt_misc (scripts/test-arm64.sh registers it).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc-12)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++-12)
# The :arm64 packages install into the multiarch folders (/usr/lib/aarch64-linux-gnu,
# /usr/lib/aarch64-linux-gnu/cmake), beside the native ones.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)

# Programs (the sqlite3 shell that builds LumoDb.db, python3) are this machine's; libraries,
# headers and CMake packages are the target's only, so a native library can never be linked.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The multiarch folders live under /usr, outside the find root above: search / as a root too.
list(APPEND CMAKE_FIND_ROOT_PATH /)
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for the target")

# Without -L: the multiarch libraries under /usr/lib/aarch64-linux-gnu are the ones linked,
# and the emulator finds the same ones through the loader path qemu-user-static searches.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)

# libpq: Debian's libpq-dev is not co-installable across architectures (it ships pg_config), so
# the native one stays and only the arm64 library, libpq5:arm64, is added. The client headers
# (libpq-fe.h, libpq-events.h, postgres_ext.h, pg_config_ext.h) are the same bytes in both
# architectures' packages, so the native ones serve; the library is named as the runtime
# package installs it, without the development symlink.
set(PostgreSQL_LIBRARY /usr/lib/aarch64-linux-gnu/libpq.so.5 CACHE FILEPATH "libpq of the target")
