# Installed like any desktop program on Linux: the binary, its manual page, a menu entry, icons
# in the usual sizes, the licence and changelog; and `cpack -G DEB` makes a Debian package of
# the same tree.
include(GNUInstallDirs)

set(NEWTON_MAINTAINER "The Newton fractal authors <newton-fractal@example.org>"
    CACHE STRING "Maintainer of the Debian package, as Name <address>")

# Debian wants the manual page and the changelog compressed, without a timestamp in the gzip
# header so that the package is reproducible.
set(compressed ${CMAKE_CURRENT_BINARY_DIR}/compressed)
foreach(file newton-fractal.1 changelog)
  add_custom_command(
    OUTPUT ${compressed}/${file}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${compressed}
    COMMAND gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/packaging/${file} > ${compressed}/${file}.gz
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/${file}
    VERBATIM)
endforeach()
add_custom_target(compressed_docs ALL
                  DEPENDS ${compressed}/newton-fractal.1.gz ${compressed}/changelog.gz)

set(doc ${CMAKE_INSTALL_DATADIR}/doc/newton-fractal)
install(TARGETS newton-fractal RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${compressed}/newton-fractal.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES packaging/newton-fractal.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 48 64 128 256)
  install(FILES packaging/icons/${size}/newton-fractal.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES packaging/copyright ${compressed}/changelog.gz DESTINATION ${doc})
# Software centres list the program by its AppStream metainfo.
install(FILES packaging/org.example.newton_fractal.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The library dependencies are read off the binary. SDL opens libGL and Mesa's driver at run
# time, so no library of the binary names them; they are listed by hand.
set(CPACK_PACKAGE_NAME newton-fractal)
set(CPACK_PACKAGE_VENDOR "The Newton fractal authors")
set(CPACK_PACKAGE_CONTACT "${NEWTON_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Newton fractal of z^3 - 1, drawn row by row in a window")
# CPack puts the summary first and indents the rest; an empty line becomes a paragraph break.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[A small desktop program that opens one 1280 x 720 window and draws the Newton
fractal of the polynomial z^3 - 1 into it, one row at a time from the top.
Every pixel stands for a point of the complex plane and is coloured after the
cube root of unity that Newton's method reaches from there: red, green or
blue, or black when no root is reached within 100 steps. The three basins of
attraction meet in an endlessly folded boundary.

The picture is exact: pixel for pixel the same on every build its authors
tested (Linux on amd64, and on arm64 under emulation; for the arithmetic,
s390x; Windows under Wine; the browser). The program takes no options and
waits, once the picture is complete, until its window is closed.]=])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libgl1-mesa-dri")
# The window's title bar on GNOME's Wayland session, which SDL draws through libdecor.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libdecor-0-plugin-1-cairo")
# A cross-build names its Debian architecture (the toolchain sets it), and its library
# dependencies come computed for that architecture from scripts/cross.sh: the host's
# dpkg-shlibdeps, as CPack runs it, knows only the host's packages.
set(NEWTON_DEBIAN_DEPENDS "" CACHE STRING
    "Library dependencies of a cross-built package, as dpkg-shlibdeps gives them")
if(NEWTON_DEBIAN_ARCHITECTURE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${NEWTON_DEBIAN_ARCHITECTURE})
endif()
if(NEWTON_DEBIAN_DEPENDS)
  string(PREPEND CPACK_DEBIAN_PACKAGE_DEPENDS "${NEWTON_DEBIAN_DEPENDS}, ")
elseif(NOT CMAKE_CROSSCOMPILING)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
