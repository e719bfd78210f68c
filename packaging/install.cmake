# Installed like any desktop program on Linux: the binary, its manual page, a menu entry, icons
# in the usual sizes, the AppStream metainfo, the licence and the changes. The Debian package
# (debian/) installs this same tree.
include(GNUInstallDirs)

set(doc ${CMAKE_INSTALL_DATADIR}/doc/newton-fractal)
install(TARGETS newton-fractal RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES packaging/newton-fractal.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES packaging/newton-fractal.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 48 64 128 256)
  install(FILES packaging/icons/${size}/newton-fractal.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES debian/copyright CHANGELOG.md DESTINATION ${doc})
# Software centres list the program by its AppStream metainfo.
install(FILES packaging/org.example.newton_fractal.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
