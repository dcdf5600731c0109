# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from the build tree with CPack and checks its name, its contents,
# that dpkg-shlibdeps filled in the dependencies, that lintian finds no error and no warning,
# and that the installed tree's metainfo, desktop entry and icon agree (appstreamcli).
#   cmake -DBUILD_DIR=<build tree> -DWORK_DIR=<scratch folder> -DVERSION=<package version>
#         -DCHANGELOG=<changelog file name> -DMAINTAINER=<Name <address>> -P debian_package_test.cmake
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND cpack -G DEB -B ${WORK_DIR} --config ${BUILD_DIR}/CPackConfig.cmake
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${output}")
endif()
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE)
set(deb ${WORK_DIR}/zendavo_${VERSION}_${arch}.deb)
if(NOT EXISTS ${deb})
  file(GLOB made ${WORK_DIR}/*.deb)
  message(FATAL_ERROR "expected ${deb}, cpack made: ${made}")
endif()

execute_process(COMMAND dpkg-deb -c ${deb} OUTPUT_VARIABLE contents RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -c failed on ${deb}")
endif()
foreach(path
    ./usr/bin/zendavo
    ./usr/bin/zendavo-cli
    ./usr/share/applications/zendavo.desktop
    ./usr/share/metainfo/io.github.zendavo.Zendavo.metainfo.xml
    ./usr/share/icons/hicolor/128x128/apps/zendavo.png
    ./usr/share/man/man1/zendavo.1.gz
    ./usr/share/man/man1/zendavo-cli.1.gz
    ./usr/share/locale/zh_CN/LC_MESSAGES/zendavo.mo
    ./usr/share/doc/zendavo/copyright
    ./usr/share/doc/zendavo/${CHANGELOG}.gz)
  string(FIND "${contents}" " ${path}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${path} missing from the package:\n${contents}")
  endif()
endforeach()
foreach(path ./usr/bin/zendavo-screenshots ./usr/bin/zendavo-photo-gen)
  string(FIND "${contents}" " ${path}\n" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${path} is for developers and must not be packaged")
  endif()
endforeach()

execute_process(COMMAND dpkg-deb -f ${deb} Package Version Architecture Maintainer Depends
  OUTPUT_VARIABLE fields)
foreach(expected "Package: zendavo" "Version: ${VERSION}\n" "Architecture: ${arch}"
                 "Maintainer: ${MAINTAINER}\n" "libc6" "libjpeg" "libpng" "libqt6widgets6"
                 "qt6-qpa-plugins" "libheif1" "libjxl")
  string(FIND "${fields}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "'${expected}' not in the control fields:\n${fields}")
  endif()
endforeach()

# The history opens with this very version and is signed by the maintainer of the package.
set(tree ${WORK_DIR}/tree)
execute_process(COMMAND dpkg-deb -x ${deb} ${tree} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -x failed on ${deb}")
endif()
execute_process(COMMAND gzip -dc ${tree}/usr/share/doc/zendavo/${CHANGELOG}.gz OUTPUT_VARIABLE history)
foreach(expected "zendavo (${VERSION}) " "\n -- ${MAINTAINER}  ")
  string(FIND "${history}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "'${expected}' not in ${CHANGELOG}.gz:\n${history}")
  endif()
endforeach()

# Informational tags may stay; they are printed for whoever reads the log.
find_program(LINTIAN lintian)
if(NOT LINTIAN)
  message(FATAL_ERROR "lintian not found (Debian package lintian; scripts/setup installs it)")
endif()
execute_process(COMMAND ${LINTIAN} --display-info --fail-on error,warning ${deb}
  RESULT_VARIABLE result OUTPUT_VARIABLE report ERROR_VARIABLE report)
string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*" complaints "${report}")
if(NOT result EQUAL 0 OR complaints)
  message(FATAL_ERROR "lintian (exit ${result}) complains about ${deb}:\n${report}")
endif()
message(STATUS "lintian:\n${report}")

find_program(APPSTREAMCLI appstreamcli)
if(NOT APPSTREAMCLI)
  message(FATAL_ERROR "appstreamcli not found (Debian package appstream; scripts/setup installs it)")
endif()
execute_process(COMMAND ${APPSTREAMCLI} validate-tree --no-net ${tree}
  RESULT_VARIABLE result OUTPUT_VARIABLE report ERROR_VARIABLE report)
string(REGEX MATCHALL "(^|\n) *[EW]: [^\n]*" complaints "${report}")
if(NOT result EQUAL 0 OR complaints)
  message(FATAL_ERROR "appstreamcli validate-tree (exit ${result}) on the installed tree:\n${report}")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "${deb}: every file and dependency in place, lintian and appstreamcli content")
