# Linux x86-64 with Clang instead of GCC; everything else as the native build.
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
