# The libraries of the web build, from the prefixes scripts/web-libs.sh built (passed in
# CMAKE_PREFIX_PATH by scripts/build-web.sh). Everything is compiled for threads: the game's
# service threads run as Web Workers over one shared memory.
set(LUMAPIP_WEB_FLAGS -pthread -fexceptions)
add_compile_options(${LUMAPIP_WEB_FLAGS})
add_link_options(${LUMAPIP_WEB_FLAGS})
# Clang 14's libc++ has coroutines only under std::experimental (engine/Routine.h), and the
# page's JavaScript inside EM_ASM names its arguments $0, $1...
list(APPEND LUMAPIP_WARNINGS -Wno-deprecated-experimental-coroutine -Wno-dollar-in-identifier-extension)
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})

find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog CONFIG REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
# Emscripten's sysroot holds a stand-in SDL2 config that asks for its own port (-sUSE_SDL=2,
# which the frozen cache cannot give): take the one built from Debian's source.
foreach(prefix IN LISTS CMAKE_PREFIX_PATH)
  if(EXISTS ${prefix}/lib/cmake/SDL2/SDL2Config.cmake)
    set(SDL2_DIR ${prefix}/lib/cmake/SDL2 CACHE PATH "The SDL2 built for the web" FORCE)
  endif()
endforeach()
find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_ttf CONFIG REQUIRED)
find_package(SDL2_mixer CONFIG REQUIRED)
find_package(Freetype REQUIRED)
# Only libcrypto was built (hashes, HMAC, random bytes); the game makes no TLS of its own.
find_path(LUMAPIP_OPENSSL_INCLUDE openssl/evp.h REQUIRED)
find_library(LUMAPIP_LIBCRYPTO libcrypto.a REQUIRED)
add_library(OpenSSL::Crypto STATIC IMPORTED)
set_target_properties(OpenSSL::Crypto PROPERTIES IMPORTED_LOCATION ${LUMAPIP_LIBCRYPTO}
  INTERFACE_INCLUDE_DIRECTORIES ${LUMAPIP_OPENSSL_INCLUDE})
# The static builds name their targets apart from the shared ones the desktop links.
foreach(lib IN ITEMS SDL2 SDL2_ttf SDL2_mixer)
  if(NOT TARGET ${lib}::${lib})
    add_library(${lib}::${lib} INTERFACE IMPORTED)
    target_link_libraries(${lib}::${lib} INTERFACE ${lib}::${lib}-static)
  endif()
endforeach()
target_link_libraries(SDL2_ttf::SDL2_ttf INTERFACE Freetype::Freetype ZLIB::ZLIB)

set(LUMAPIP_ENGINE_PLATFORM_DEPS "")
set(LUMAPIP_PLATFORM_PLATFORM_DEPS "")
set(LUMAPIP_ENGINE_WEB_DIRS engine/web)
set(LUMAPIP_PLATFORM_WEB_DIRS platform/web)
# Done by the browser instead: requests (fetch), JPEG photos, speech.
set(LUMAPIP_WEB_EXCLUDE engine/WebClient.cpp engine/Jpeg.cpp platform/speech/EspeakSpeech.cpp
  platform/tree/TreeHttp.cpp)
