# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: `cpack -G DEB` in the build tree (scripts/package-deb does it all) makes
# zendavo_<version>_amd64.deb with everything the install rules put in place; the
# dependencies are computed from the binaries by dpkg-shlibdeps. The test debian_package holds
# it to lintian with no errors and no warnings.

# Whoever builds the package for others puts their own name and address here; the default is
# a placeholder (.invalid never resolves) that lintian accepts.
set(ZENDAVO_MAINTAINER "Zendavo packagers <packagers@zendavo.invalid>" CACHE STRING
  "Maintainer of the Debian package and signer of its changelog: \"Name <address>\"")
# Empty by default: the packaging lives in Zendavo's own tree, so the package is Debian-native
# (version 1.03, history in changelog.gz) and a distribution's own 1.03-1 sorts above it. A
# revision makes it 1.03-<revision>, with the history in changelog.Debian.gz instead.
set(ZENDAVO_DEBIAN_REVISION "" CACHE STRING "Debian revision of the package (the 1 of 1.03-1), or empty")
if(ZENDAVO_DEBIAN_REVISION STREQUAL "")
  set(ZENDAVO_PACKAGE_VERSION ${PROJECT_VERSION})
  set(ZENDAVO_PACKAGE_CHANGELOG changelog)
elseif(ZENDAVO_DEBIAN_REVISION MATCHES "^[1-9][0-9A-Za-z.+~]*$")
  set(ZENDAVO_PACKAGE_VERSION ${PROJECT_VERSION}-${ZENDAVO_DEBIAN_REVISION})
  set(ZENDAVO_PACKAGE_CHANGELOG changelog.Debian)
  # A distribution's first upload closes its "intent to package" bug (lintian warns otherwise).
  set(ZENDAVO_DEBIAN_ITP "" CACHE STRING "Number of the ITP bug the first Debian upload closes")
  if(ZENDAVO_DEBIAN_ITP MATCHES "^[0-9]+$")
    set(ZENDAVO_CHANGELOG_CLOSES "\n  * Initial upload. (Closes: #${ZENDAVO_DEBIAN_ITP})")
  endif()
else()
  message(FATAL_ERROR "ZENDAVO_DEBIAN_REVISION must be empty or a Debian revision such as 1, "
                      "not '${ZENDAVO_DEBIAN_REVISION}'")
endif()

# Documents every installation carries: the licences and the history.
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${packaging_out}/${ZENDAVO_PACKAGE_CHANGELOG} @ONLY)
set(packaged_docs ${packaging_out}/${ZENDAVO_PACKAGE_CHANGELOG}.gz)
if(TARGET zendavo)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/zendavo.1.in ${packaging_out}/zendavo.1 @ONLY)
  list(APPEND packaged_docs ${packaging_out}/zendavo.1.gz)
endif()
# gzip -9n: no name or time stamp inside, so the same sources give the same package.
foreach(gzipped IN LISTS packaged_docs)
  string(REGEX REPLACE "\\.gz$" "" plain ${gzipped})
  add_custom_command(OUTPUT ${gzipped}
    COMMAND gzip -9 -n -f -k ${plain}
    DEPENDS ${plain}
    VERBATIM)
endforeach()
add_custom_target(zendavo-package-docs ALL DEPENDS ${packaged_docs})

install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${packaging_out}/${ZENDAVO_PACKAGE_CHANGELOG}.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zendavo)
if(TARGET zendavo)
  install(FILES ${packaging_out}/zendavo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/io.github.zendavo.Zendavo.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

set(CPACK_PACKAGE_NAME zendavo)
set(CPACK_PACKAGE_VENDOR "Zendavo")
set(CPACK_PACKAGE_CONTACT "${ZENDAVO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZENDAVO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Lines within 80 columns; an empty line becomes the " ." paragraph break.
set(CPACK_PACKAGE_DESCRIPTION [[
Zendavo stamps watermark pictures onto batches of photographs: up to ten
pictures (a dark logo on white), each at one of nine positions, are multiplied
into every photo, and each gives a JPEG copy of the photo in a folder of its
own. Photos are turned upright first, and their metadata is kept.

The package holds the Qt desktop program (zendavo) and zendavo-cli, the same
batch run for scripts and catalogues of any size.]])
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
if(NOT ZENDAVO_DEBIAN_REVISION STREQUAL "")
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${ZENDAVO_DEBIAN_REVISION})
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # zendavo_<version>[-<revision>]_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Added to what shlibdeps finds: Qt's platform plugins for the window, and the codec libraries
# loaded only when a file needs them; a font for the Chinese text is recommended.
get_property(loaded_packages GLOBAL PROPERTY ZENDAVO_LOADED_PACKAGES)
list(REMOVE_DUPLICATES loaded_packages)
list(PREPEND loaded_packages qt6-qpa-plugins)
list(JOIN loaded_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_STRIP_FILES ON)
set(CPACK_ZENDAVO_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/strip-comments.cmake)
include(CPack)
