# WebAssembly with Debian's Emscripten (package emscripten), on top of its own
# platform file. The library is a static archive (see src/CMakeLists.txt);
# test programs run under Node.
#
# Debian's Emscripten with Debian's Node:
# - its JavaScript optimizer loads Node modules from /usr/share/nodejs, which
#   this Node does not search by default: every link sets NODE_PATH;
# - what it links compiles its WebAssembly asynchronously through fetch(),
#   which this Node's experimental fetch refuses for a file: compile it
#   synchronously instead (-sWASM_ASYNC_COMPILATION=0);
# - the emulator is plain node, set before the platform file so that it
#   keeps ours rather than one with flags of its own.
#
# Exceptions are enabled (-fexceptions) for everything compiled here, since a
# glow callback may throw through the library: a host that throws from a
# callback must compile its own code with -fexceptions too.
find_program(KELRMA_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${KELRMA_NODE}")

include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

set(CMAKE_C_FLAGS_INIT "-fexceptions")
set(CMAKE_CXX_FLAGS_INIT "-fexceptions")
# NODERAWFS: test programs read their data files (corpora, expected outputs)
# from the host's file system at the paths CMake gives them.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-fexceptions -sWASM_ASYNC_COMPILATION=0 -sALLOW_MEMORY_GROWTH=1 -sNODERAWFS=1 -sEXIT_RUNTIME=1")
set(ENV{NODE_PATH} /usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_C_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
