# On Windows the program ships as a zip: the executable, the README and the licence, side by side.
install(TARGETS newton-fractal RUNTIME DESTINATION .)
install(FILES README.md LICENSE DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME newton-fractal)
set(CPACK_PACKAGE_FILE_NAME newton-fractal-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
