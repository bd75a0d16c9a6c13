# Where `cmake --install` and the Debian package put the system, below the prefix: the launcher
# as bin/netshort, the programs together in lib/netshort, the data files that every task
# directory starts from in share/netshort. Nothing there is written at run time.
set(NETSHORT_BIN_DIR bin)
set(NETSHORT_PROGRAM_DIR lib/netshort)
set(NETSHORT_DATA_DIR share/netshort)
file(RELATIVE_PATH NETSHORT_DATA_FROM_PROGRAMS /${NETSHORT_PROGRAM_DIR} /${NETSHORT_DATA_DIR})

# ns_install_program(target): a program of the installation tree, installed beside the others.
function(ns_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${NETSHORT_PROGRAM_DIR})
  set_property(GLOBAL APPEND PROPERTY NETSHORT_INSTALLED_TARGETS ${target})
endfunction()

# The data files as made, before any run: installed from here, and the launcher of the build
# tree sets task directories up from here (the installation tree is a task directory itself).
set(NETSHORT_SHIPPED_DIR ${CMAKE_BINARY_DIR}/shipped)
file(MAKE_DIRECTORY ${NETSHORT_SHIPPED_DIR})
file(RELATIVE_PATH NETSHORT_SHIPPED_FROM_TREE ${CMAKE_BINARY_DIR}/netshort ${NETSHORT_SHIPPED_DIR})

# ns_shipped_file(name TARGET target [INSTALLATION]): a data file made as
# NETSHORT_SHIPPED_DIR/name, copied into the installation tree (the target, of the calling
# folder, depends on NETSHORT_INSTALL_DIR/name), installed in the data directory and copied into every new task
# directory. INSTALLATION marks a file that belongs to the installation rather than to the
# user: the launcher keeps it up to date in every task directory.
function(ns_shipped_file name)
  cmake_parse_arguments(ARG "INSTALLATION" "TARGET" "" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY NETSHORT_INSTALLED_TARGETS ${ARG_TARGET})
  get_filename_component(dir ${name} DIRECTORY)
  add_custom_command(OUTPUT ${NETSHORT_INSTALL_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${NETSHORT_INSTALL_DIR}/${dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${NETSHORT_SHIPPED_DIR}/${name} ${NETSHORT_INSTALL_DIR}/${name}
    DEPENDS ${NETSHORT_SHIPPED_DIR}/${name})
  install(FILES ${NETSHORT_SHIPPED_DIR}/${name} DESTINATION ${NETSHORT_DATA_DIR}/${dir})
  if(ARG_INSTALLATION)
    set_property(GLOBAL APPEND PROPERTY NETSHORT_SHIPPED_FILES "{\"${name}\", true}")
  else()
    set_property(GLOBAL APPEND PROPERTY NETSHORT_SHIPPED_FILES "{\"${name}\", false}")
  endif()
endfunction()
