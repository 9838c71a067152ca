# Toolchain for the release module: Windows i686 with MinGW-w64 (Debian g++-mingw-w64-i686).
# Only the module and the layers under it are built with it (see FX_WINDOWS_MODULE_ONLY).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(FX_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${FX_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${FX_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${FX_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${FX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The module must load on a machine with nothing but the system DLLs: the C++ runtime and
# libgcc are linked in statically.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# The Windows build makes the release module only: no tests, reference host, tools or
# benchmarks (they need the POSIX platform layer and qemu).
set(FX_WINDOWS_MODULE_ONLY ON CACHE BOOL "Build only the plug-in module and its layers")
