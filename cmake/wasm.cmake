# Toolchain for the WebAssembly build: Debian's emscripten (wasm32, 4-byte pointers like i386),
# with the programs run by Node. Used for the project (scripts/build wasm) and for the libraries
# it links, built from Debian's sources (scripts/wasm-deps) into build/wasm/deps/prefix.
if(NOT DEFINED ENV{EMSCRIPTEN_ROOT} AND EXISTS /usr/share/emscripten)
  set(FX_EMSCRIPTEN_ROOT /usr/share/emscripten)
else()
  set(FX_EMSCRIPTEN_ROOT $ENV{EMSCRIPTEN_ROOT})
endif()
include(${FX_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

# pugixml, libzip and zlib as built by scripts/wasm-deps.
get_filename_component(FX_WASM_DEPS ${CMAKE_CURRENT_LIST_DIR}/../build/wasm/deps/prefix ABSOLUTE)
list(APPEND CMAKE_FIND_ROOT_PATH ${FX_WASM_DEPS})

# Under Node 20 the default loader fetches the .wasm file, which Node's fetch cannot do for a
# path: programs compile their WebAssembly synchronously instead. That includes the programs
# that configuration checks run (try_run), so it is a link flag of every program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-sWASM_ASYNC_COMPILATION=0")
# Optimised links run emscripten's JavaScript optimiser, which needs Debian's acorn (node-acorn).
set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
# emcmake names Node with a flag that Node 20 refuses; Node alone runs what is built here.
find_program(FX_NODE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${FX_NODE})
