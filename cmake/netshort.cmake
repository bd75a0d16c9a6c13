# Common settings and helpers for every target of the project.

set(NETSHORT_WARNINGS -Wall -Wextra -Wpedantic -Werror -Wshadow -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wformat=2)

if(NETSHORT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/install.cmake)

# zlib, for the targets that use it: ns_zlib, the static library in a program linked statically
# (below), the shared one elsewhere. Without a static zlib the programs link the C library shared.
find_package(ZLIB REQUIRED)
find_library(NETSHORT_ZLIB_STATIC NAMES libz.a)
add_library(ns_zlib INTERFACE)
if(NETSHORT_ZLIB_STATIC AND NOT NETSHORT_SANITIZE)
  target_link_libraries(ns_zlib INTERFACE
                        "$<IF:$<BOOL:$<TARGET_PROPERTY:NETSHORT_STATIC>>,${NETSHORT_ZLIB_STATIC},ZLIB::ZLIB>")
else()
  target_link_libraries(ns_zlib INTERFACE ZLIB::ZLIB)
endif()

# Applies the project's warnings to a target.
function(ns_warnings target)
  target_compile_options(${target} PRIVATE ${NETSHORT_WARNINGS})
endfunction()

# ns_library(name SOURCES ... [DEPS ...]): a static library with its folder on the include path
# of its users.
function(ns_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  ns_warnings(${name})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# ns_program(name [SHARED_RUNTIME] OUTPUT file SOURCES ... [DEPS ...]): a program placed in the installation tree
# under the given file name (netshort, netshort.001, ...), and installed with the others.
function(ns_program name)
  cmake_parse_arguments(ARG "SHARED_RUNTIME" "OUTPUT" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  ns_warnings(${name})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  endif()
  # Linked statically: a module start maps no libraries and binds no symbols (the sanitizer
  # build keeps them shared, as its run time needs; SHARED_RUNTIME keeps them for a program
  # started once a run, the display, which needs the X and SDL libraries). Without a static
  # zlib only the C++ run time is linked in.
  if(NOT NETSHORT_SANITIZE AND NOT ARG_SHARED_RUNTIME)
    if(NETSHORT_ZLIB_STATIC)
      set_target_properties(${name} PROPERTIES NETSHORT_STATIC ON)
      target_link_options(${name} PRIVATE -static)
    else()
      target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
    endif()
  endif()
  if(ARG_OUTPUT)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT}
                          RUNTIME_OUTPUT_DIRECTORY ${NETSHORT_INSTALL_DIR})
    ns_tree_part(${name})
    ns_install_program(${name})
  endif()
endfunction()

# The Linux console fonts that tools/mkfont makes the system's fonts from.
set(NETSHORT_CONSOLE_FONTS /usr/share/consolefonts CACHE PATH "Directory of the Linux console fonts")

# ns_console_fonts(var name ...): the paths of the named console fonts (.psf.gz), which must exist.
function(ns_console_fonts var)
  set(paths)
  foreach(font ${ARGN})
    if(NOT EXISTS ${NETSHORT_CONSOLE_FONTS}/${font}.psf.gz)
      message(FATAL_ERROR "console font ${NETSHORT_CONSOLE_FONTS}/${font}.psf.gz is missing: "
                          "install the Debian package console-setup-linux")
    endif()
    list(APPEND paths ${NETSHORT_CONSOLE_FONTS}/${font}.psf.gz)
  endforeach()
  set(${var} ${paths} PARENT_SCOPE)
endfunction()

# ns_tree_part(target ...): targets that make files of the installation tree; the target
# netshort_tree builds them and nothing else (no tests, no benchmarks).
function(ns_tree_part)
  add_dependencies(netshort_tree ${ARGN})
endfunction()

# ns_test(name SOURCES ... [DEPS ...] [EACH_CASE]): a GoogleTest program registered with CTest.
# Tests run with NETSHORT_HOME pointing at the installation tree, with a data directory of the
# build in place of the user's own and, since they name their files by host paths, with the
# host's root as drive C:. EACH_CASE registers every test case of the program as a CTest entry
# of its own (the end-to-end programs, whose cases are long), so that they run side by side.
include(GoogleTest)
function(ns_test name)
  cmake_parse_arguments(ARG "EACH_CASE" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  ns_warnings(${name})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  set(environment
    "NETSHORT_HOME=${NETSHORT_INSTALL_DIR};NETSHORT_SCREEN=headless;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/xdg-data;NETSHORT_DRIVES=C=/")
  if(ARG_EACH_CASE)
    gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_MODE PRE_TEST
                         PROPERTIES ENVIRONMENT "${environment}")
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
  endif()
endfunction()

# ns_benchmark(name SOURCES ... [DEPS ...]): a Google Benchmark program (not a test).
function(ns_benchmark name)
  if(NOT NETSHORT_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  ns_warnings(${name})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
