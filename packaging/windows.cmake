# On Windows the program ships as a zip: the executable, a short readme for Windows users (with
# Windows line ends) and the licence, side by side.
install(TARGETS newton-fractal RUNTIME DESTINATION .)
install(FILES packaging/windows/README.txt LICENSE DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME newton-fractal)
set(CPACK_PACKAGE_FILE_NAME newton-fractal-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
