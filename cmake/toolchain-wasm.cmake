# WebAssembly through Debian's Emscripten (package emscripten). The library is
# built as a static archive: WebAssembly has no shared libraries to load.
set(EMSCRIPTEN_ROOT_PATH /usr/share/emscripten CACHE PATH "Emscripten's install root")
include(${EMSCRIPTEN_ROOT_PATH}/cmake/Modules/Platform/Emscripten.cmake)
# Emscripten's optimiser runs under Node and needs Debian's Node modules.
set(ENV{NODE_PATH} /usr/share/nodejs)
