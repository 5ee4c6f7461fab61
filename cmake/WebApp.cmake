# The web app (preset web): lumapip-web.html with its .js, .wasm, the worker script and the
# packed assets (.data), plus the page's own files from web/ (manifest, service worker, icons).
add_executable(lumapip-web app/main/main.cpp)
target_compile_options(lumapip-web PRIVATE ${LUMAPIP_WARNINGS})
target_link_libraries(lumapip-web PRIVATE lumapip_app)
set_target_properties(lumapip-web PROPERTIES SUFFIX ".html")
set(LUMAPIP_GAME_TARGET lumapip-web)
include(cmake/Assets.cmake)

set(lumapip_web_page ${CMAKE_SOURCE_DIR}/web)
# Threads: a pool of Web Workers made before main() (a thread the game starts later would
# wait for the page to return to the browser); shared memory of a fixed size, so every
# view of it stays valid (growth with threads makes each access check the heap).
target_link_options(lumapip-web PRIVATE
  -sENVIRONMENT=web,worker
  -sUSE_PTHREADS=1
  -sPTHREAD_POOL_SIZE=24
  -sINITIAL_MEMORY=536870912
  -sTOTAL_STACK=1048576
  -sDEFAULT_PTHREAD_STACK_SIZE=524288
  -sEXIT_RUNTIME=0
  # Debian's emcc cannot run htmlmin (it passes its options as one list).
  -sMINIFY_HTML=0
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  # SDL's audio and timers call these helpers of Emscripten's own library (a file: CMake
  # cannot pass their "$" to the linker).
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${lumapip_web_page}/library-functions.json
  -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString,allocateUTF8,FS
  -lidbfs.js
  --pre-js ${lumapip_web_page}/lumapip-pre.js
  --shell-file ${lumapip_web_page}/shell.html
  --preload-file ${LUMAPIP_ASSETS_DIR}@/StreamingAssets
  -O2)
set_property(TARGET lumapip-web APPEND PROPERTY LINK_DEPENDS
  ${lumapip_web_page}/lumapip-pre.js ${lumapip_web_page}/shell.html)
