# Toolchain for the everyday build: Linux i386 with the host compiler in -m32 mode.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/lib/i386-linux-gnu)

# Kernels built without 32-bit support cannot start i386 programs; qemu's user-mode
# emulator runs them instead (tests, benchmarks and the tool alike).
if(NOT DEFINED FX_EMULATOR)
  execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/i386-runner --probe
                  OUTPUT_VARIABLE FX_EMULATOR OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
if(FX_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${FX_EMULATOR})
endif()
