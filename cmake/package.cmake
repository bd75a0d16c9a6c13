# Included after every folder: the list of shipped data files for the launcher, and the Debian
# package of the installation (cpack -G DEB, or make deb).

get_property(shipped GLOBAL PROPERTY NETSHORT_SHIPPED_FILES)
list(JOIN shipped ", \\\n    " shipped_list)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/launcher/shipped_files.h CONTENT
"// Made by the build configuration: the data files of the installation.
#pragma once
#define NETSHORT_SHIPPED_FILES \\
    ${shipped_list}
")

# Everything `cmake --install` takes, for the tests that install.
get_property(installed GLOBAL PROPERTY NETSHORT_INSTALLED_TARGETS)
add_custom_target(installation)
add_dependencies(installation ${installed})

# The package's documentation in share/doc/netshort: copyright, changelog (compressed, as
# Debian keeps it), and the guide (README.md with its pictures, linked as doc/images/...).
set(NETSHORT_DOC_DIR share/doc/netshort)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/package-doc)
file(ARCHIVE_CREATE OUTPUT ${CMAKE_BINARY_DIR}/package-doc/changelog.gz
     PATHS ${CMAKE_SOURCE_DIR}/data/package/changelog FORMAT raw COMPRESSION GZip)
install(FILES ${CMAKE_SOURCE_DIR}/data/package/copyright ${CMAKE_BINARY_DIR}/package-doc/changelog.gz
              ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${NETSHORT_DOC_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/doc/images DESTINATION ${NETSHORT_DOC_DIR}/doc)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME netshort)
set(CPACK_PACKAGE_VERSION 1.11)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "short-circuit currents of a power network drawn as a one-line scheme")
# The lines below the summary line of the package's description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"The user draws the network, enters the elements' parameters, and reads the
fault currents and voltages of the three-phase, two-phase, single-phase and
two-phase-to-earth faults on the scheme and in a text protocol.

Start it with `netshort [task directory]`; each user's tasks live in a
directory of their own (by default ~/.local/share/netshort).")
set(CPACK_PACKAGE_CONTACT "netshort maintainers <netshort@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The libraries (SDL2, X11, zlib, the C++ run time) from the programs; for the editor wrapper
# sensible-editor and an editor for it to find (a fresh system may have none: nano by default).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "sensible-utils, nano | editor")
# The editor wrapper opens the editor in a terminal window of its own on a desktop.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xterm | x-terminal-emulator")
include(CPack)
