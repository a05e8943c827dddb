# Installation, the CMake package, the pkg-config file and the Debian package.
#
# Two libraries, one package: libKELRmaShaders (the 38 classic exports,
# KELRmaShaders.h) and libkelrma (the array interface, kelrma/*.h).
#
# Install components:
#   library      both shared libraries with their SONAME links, and the licence
#                (what a host needs at run time)
#   development  the headers, the unversioned links, the CMake package and the
#                two .pc files
#   tool         the kelrma preview tool; its own install() rule names this component
# The Debian package holds everything that is installed, whatever the component.
#
# Everything lands under the GNUInstallDirs paths and nothing installed names
# the prefix, so an installed tree keeps working when it is moved.

include(CMakePackageConfigHelpers)

set(KELRMA_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/KELRmaShaders"
    CACHE STRING "Where the CMake package files go, relative to the prefix")
mark_as_advanced(KELRMA_CMAKE_DIR)

# Executables installed beside the library find it relative to themselves, so
# a tool installed into any prefix runs without LD_LIBRARY_PATH. Only targets
# created after this point (the tool) get it; the library itself needs none.
if(NOT DEFINED CMAKE_INSTALL_RPATH AND NOT IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  file(RELATIVE_PATH _kelrma_bin_to_lib "/prefix/${CMAKE_INSTALL_BINDIR}"
       "/prefix/${CMAKE_INSTALL_LIBDIR}")
  set(CMAKE_INSTALL_RPATH "$ORIGIN/${_kelrma_bin_to_lib}")
endif()

# The licence, said once: in the CMake package (KELRmaShaders_LICENSE, and
# the KELRMA_LICENSE property of both targets), the .pc files and the Debian
# package's copyright file.
set(KELRMA_LICENSE "BSD-3-Clause")
set_target_properties(KELRmaShaders kelrma_library PROPERTIES
  KELRMA_LICENSE "${KELRMA_LICENSE}"
  EXPORT_PROPERTIES KELRMA_LICENSE)

install(TARGETS KELRmaShaders kelrma_library EXPORT KELRmaShadersTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    COMPONENT library
    NAMELINK_COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT library
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)

install(FILES
    ${PROJECT_SOURCE_DIR}/include/KELRmaShaders.h
    ${PROJECT_BINARY_DIR}/include/KELRmaShadersVersion.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT development)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/kelrma
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT development
  FILES_MATCHING PATTERN "*.h")

# The licence goes where Debian looks for it, in the machine-readable form:
# /usr/share/doc/kelrmashaders/copyright.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE _kelrma_licence)
string(REGEX REPLACE "\n+$" "" _kelrma_licence "${_kelrma_licence}")
string(REGEX REPLACE "\n\n" "\n.\n" _kelrma_licence "${_kelrma_licence}")
string(REGEX REPLACE "\n" "\n " KELRMA_LICENSE_TEXT " ${_kelrma_licence}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${PROJECT_BINARY_DIR}/packaging/copyright
               @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kelrmashaders
  COMPONENT library)

# CMake package: find_package(KELRmaShaders 1) gives KELRmaShaders::KELRmaShaders
# and KELRmaShaders::kelrma; the components KELRmaShaders and kelrma may be
# named to require either.
# SameMajorVersion mirrors the SOVERSION: any 1.x library serves a host built
# against 1.0, and no other major does.
install(EXPORT KELRmaShadersTargets
  NAMESPACE KELRmaShaders::
  DESTINATION ${KELRMA_CMAKE_DIR}
  COMPONENT development)
get_target_property(KELRMA_LIBRARY_TYPE KELRmaShaders TYPE)
configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/KELRmaShadersConfig.cmake.in
  ${PROJECT_BINARY_DIR}/packaging/KELRmaShadersConfig.cmake
  INSTALL_DESTINATION ${KELRMA_CMAKE_DIR})
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/packaging/KELRmaShadersConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/packaging/KELRmaShadersConfig.cmake
    ${PROJECT_BINARY_DIR}/packaging/KELRmaShadersConfigVersion.cmake
  DESTINATION ${KELRMA_CMAKE_DIR}
  COMPONENT development)

# pkg-config file. Its prefix is found from the file's own location
# (${pcfiledir}), so the installed tree can be moved. Absolute install
# directories cannot be expressed that way and are written as given.
set(KELRMA_PC_DIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(KELRMA_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH _kelrma_pc_up "/prefix/${KELRMA_PC_DIR}" "/prefix")
  string(REGEX REPLACE "/$" "" _kelrma_pc_up "${_kelrma_pc_up}")
  set(KELRMA_PC_PREFIX "\${pcfiledir}/${_kelrma_pc_up}")
endif()
foreach(_kelrma_dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${_kelrma_dir}}")
    set(KELRMA_PC_${_kelrma_dir} "${CMAKE_INSTALL_${_kelrma_dir}}")
  else()
    set(KELRMA_PC_${_kelrma_dir} "\${prefix}/${CMAKE_INSTALL_${_kelrma_dir}}")
  endif()
endforeach()
foreach(_kelrma_pc kelrmashaders kelrma)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${_kelrma_pc}.pc.in
                 ${PROJECT_BINARY_DIR}/packaging/${_kelrma_pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/${_kelrma_pc}.pc
    DESTINATION ${KELRMA_PC_DIR}
    COMPONENT development)
endforeach()

# Debian package: `cpack -G DEB` in the build directory. One package with the
# library, its development files and the tool; dpkg-shlibdeps works out the
# Depends from the ELF files it contains.
set(KELRMA_PACKAGE_CONTACT "KELRmaShaders maintainers <maintainers@kelrmashaders.invalid>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_NAME "kelrmashaders")
set(CPACK_PACKAGE_VENDOR "KELRmaShaders")
set(CPACK_PACKAGE_CONTACT "${KELRMA_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
  "A shared library of procedural shading functions that renderers and material\n"
  "editors call directly: shaping functions, splines, colour-space conversions,\n"
  "a colour ramp, lattice noise with fBm and turbulence, solid textures and an\n"
  "RGBA float glow filter; and libkelrma, the same functions over arrays of\n"
  "points and image regions. Includes the headers, the CMake package and the\n"
  "pkg-config files for building against them, and the kelrma preview tool.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
# Windows gets a ZIP archive of the same tree: bin/ holds the DLL, lib/ the
# import library and the CMake package.
if(NOT CPACK_GENERATOR)
  if(WIN32)
    set(CPACK_GENERATOR "ZIP")
  else()
    set(CPACK_GENERATOR "DEB")
  endif()
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "libs")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The tool links the library from the same package: let dpkg-shlibdeps find it
# there (the package installs under /usr; the path is relative to its staging
# root) rather than look for another package that provides it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "./usr/${CMAKE_INSTALL_LIBDIR}")
# A shlibs file, so packages built against ours get the right Depends too.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The Python module in the package imports NumPy, which shlibdeps cannot see.
if(KELRMA_BUILD_PYTHON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3-numpy")
endif()
include(CPack)
