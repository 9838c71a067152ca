# The Windows suite: the test programs cross-built with MinGW and run under Wine (the emulator
# of cmake/mingw-i686.cmake), with the real Windows platform layer.
#
# The binding layer finds its host with GetModuleHandleA("FINALE.EXE"): under Windows that is
# the file name of the executable, so every test program is named FINALE.exe, each in a
# directory of its own (tests/<directory>/FINALE.exe), and exports the reference host's
# functions (refhost_exports).
#
# Left out of this suite, because they stand on the POSIX platform layer, which Windows does not
# have: its module registry (registering modules under other names, counting lookups, hiding a
# host function after link time, string tables), its user-interface sink (recorded message boxes),
# dlopen, or pugixml.
#   platform     the registry itself
#   hostapi      probe hosts registered under their own names, lookups counted
#   process_*    hosts registered under other names, hidden functions, lookups counted
#                (process_allocation, which only replaces the allocation functions, runs)
#   tool, scoreinfo, scorefile, corpus
#                the command-line tools and the score file library (pugixml, dlopen)
#   text         a font host registered under the host's name, string tables of LoadStringA
#   ui           message boxes and beeps recorded by the UI sink
# Within the programs below, the few tests that count lookups or register a module of their
# own are compiled for POSIX only (#if !defined(_WIN32)).
set(FX_WINDOWS_TEST_PROGRAMS
  articulationdefs browsers collections core documents entries entrydetails entrylayers
  expressions fuzz_text module pitch prefs process_allocation recordclasses records recordstore
  refhost regions score signatures staves textrecords undo)
# Single sources left out of the programs above, for the same reasons.
set(FX_WINDOWS_POSIX_ONLY_SOURCES
  module/ModuleFileTest.cpp      # loads NoteEnds.so with dlopen
  refhost/BindingTest.cpp        # hides exports, counts module lookups
  refhost/FaultTest.cpp          # hides exports
  refhost/HostUiTest.cpp         # message boxes through the UI sink
)

file(GLOB TEST_SUPPORT_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
add_library(testsupport STATIC ${TEST_SUPPORT_SOURCES})
target_link_libraries(testsupport PUBLIC refhost framework GTest::gtest GTest::gmock PRIVATE fx_warnings)

foreach(name ${FX_WINDOWS_TEST_PROGRAMS})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  foreach(excluded ${FX_WINDOWS_POSIX_ONLY_SOURCES})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(NOT sources)
    continue()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE testsupport refhost_exports GTest::gtest_main
                        fx_warnings)
  if(TARGET plugin_code)
    target_link_libraries(test_${name} PRIVATE plugin_code)
  endif()
  set_target_properties(test_${name} PROPERTIES OUTPUT_NAME FINALE
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${name})
  target_compile_definitions(test_${name} PRIVATE
    FX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" FX_BINARY_DIR="${PROJECT_BINARY_DIR}"
    FX_CORPUS_DIR="${PROJECT_SOURCE_DIR}/../shared/corpus")
  add_test(NAME ${name} COMMAND test_${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "WINEDEBUG=-all")
endforeach()

# FINALE.EXE, FINDEMO.EXE and NOHOST.EXE on the host scenarios; their transcripts
# (host-<name>.txt in the build tree) must match those of the Linux build (scripts/test).
foreach(host ${FX_HOST_PROGRAMS})
  string(TOLOWER ${host} lower)
  add_test(NAME host_${lower} COMMAND host_${host}
           --output ${PROJECT_BINARY_DIR}/host-${host}.txt ${FX_HOST_SCENARIOS})
  set_tests_properties(host_${lower} PROPERTIES ENVIRONMENT "WINEDEBUG=-all")
endforeach()
