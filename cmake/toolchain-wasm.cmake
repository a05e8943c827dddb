# WebAssembly with Debian's Emscripten (package emscripten), on top of its own
# platform file. The library is a static archive (see src/CMakeLists.txt):
# WebAssembly has no shared libraries to load. Test programs run under Node.
#
# Debian's Emscripten with Debian's Node:
# - its JavaScript optimizer loads Node modules from /usr/share/nodejs, which
#   this Node does not search by default: configuring and every link set
#   NODE_PATH;
# - the emulator is plain node, set before the platform file so that it
#   keeps ours rather than one with flags of its own;
# - what the tests need to run under Node (synchronous compilation, the
#   host's file system) is set for the test programs in tests/CMakeLists.txt,
#   not here, so that a web page built with this file is not tied to Node.
#
# Exceptions are enabled (-fexceptions) for everything compiled and linked
# here, since a glow callback may throw through the library: a host that
# throws from a callback must compile its own code with -fexceptions too.
set(EMSCRIPTEN_ROOT_PATH /usr/share/emscripten CACHE PATH "Emscripten's install root")
find_program(KELRMA_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${KELRMA_NODE}")

include(${EMSCRIPTEN_ROOT_PATH}/cmake/Modules/Platform/Emscripten.cmake)

set(CMAKE_C_FLAGS_INIT "-fexceptions")
set(CMAKE_CXX_FLAGS_INIT "-fexceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions")
set(ENV{NODE_PATH} /usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_C_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
