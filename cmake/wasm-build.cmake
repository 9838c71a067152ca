# The WebAssembly build's own settings (included by the top-level CMakeLists.txt under
# EMSCRIPTEN; the toolchain is cmake/wasm.cmake).

# One program, no shared libraries: position-independent code would only cost, every memory
# access going through the module's base address.
set(CMAKE_POSITION_INDEPENDENT_CODE OFF)

# What the programs link with. They are Node command-line programs, used like their native
# builds:
#   NODERAWFS           files are the machine's own, by the same paths (no virtual file system);
#   ALLOW_MEMORY_GROWTH the memory grows with the score, up to wasm32's limit;
#   EXIT_RUNTIME        main's answer is the process's exit code, its output flushed first;
#   TOTAL_STACK         8 MiB, the native main thread's stack.
#   --pre-js            cmake/node-baseline-compiler.js: Node's baseline compiler only.
add_library(fx_node_program INTERFACE)
set(FX_NODE_PRE_JS ${CMAKE_CURRENT_LIST_DIR}/node-baseline-compiler.js)
target_link_options(fx_node_program INTERFACE
  -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sTOTAL_STACK=8388608
  "SHELL:--pre-js ${FX_NODE_PRE_JS}")
