# Toolchain for the Windows build: i686 with MinGW-w64 (Debian g++-mingw-w64-i686). It makes the
# release module, the reference host as FINALE.EXE (and its variants) and the Windows suite,
# which run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(FX_MINGW_PREFIX i686-w64-mingw32)
# The compilers of the posix thread model: GoogleTest needs std::mutex, which the win32 model
# of this MinGW lacks. Its thread library is linked in statically like the runtime (below).
set(CMAKE_C_COMPILER ${FX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${FX_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${FX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The module must load on a machine with nothing but the system DLLs: the C++ runtime, libgcc
# and the thread library are linked in statically (so are they into the programs).
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs and the host programs run under Wine (Debian wine, wine32:i386), each within a
# time limit (scripts/wine-run).
if(NOT DEFINED FX_WINE)
  get_filename_component(FX_WINE ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run ABSOLUTE)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${FX_WINE})
