# Toolchain for the coverage-guided fuzz build: Linux i386 like i386-linux.cmake, with clang,
# whose libFuzzer runtime (Debian libclang-rt-dev) has an i386 build.
include(${CMAKE_CURRENT_LIST_DIR}/i386-linux.cmake)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
