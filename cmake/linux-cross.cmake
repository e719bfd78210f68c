# The shape of a cross-build for another Linux architecture with Debian's cross-compiler, against
# Debian's packages for that architecture unpacked into $NEWTON_TARGET_ROOT (scripts/cross.sh makes
# it); programs and tests run under qemu-user. The including toolchain file sets
#   cross_triplet     Debian's multiarch triplet, e.g. aarch64-linux-gnu
#   cross_processor   CMAKE_SYSTEM_PROCESSOR, e.g. aarch64
#   cross_qemu        the qemu-user emulator, e.g. qemu-aarch64
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${cross_processor})
set(CMAKE_LIBRARY_ARCHITECTURE ${cross_triplet})

set(CMAKE_C_COMPILER ${cross_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${cross_triplet}-g++)

# The root is taken from the environment when the build is first configured and kept in the
# cache, so that a reconfigure in another shell uses the same; without one the build would take
# the host's headers and libraries, so it stops.
if(NOT "$ENV{NEWTON_TARGET_ROOT}" STREQUAL "")
  set(NEWTON_TARGET_ROOT "$ENV{NEWTON_TARGET_ROOT}" CACHE PATH
      "Debian's packages for the target architecture, unpacked (scripts/cross.sh)" FORCE)
endif()
if(NOT NEWTON_TARGET_ROOT)
  message(FATAL_ERROR "No NEWTON_TARGET_ROOT: bash scripts/cross.sh ARCH makes the target's root "
                      "and configures this build with it")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES NEWTON_TARGET_ROOT)
set(target_root ${NEWTON_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH ${target_root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian keeps SDL's configuration header in the multiarch include folder, and the libraries
# that libSDL2 needs beside it (PulseAudio keeps one in a folder of its own). The tests run with
# the unpacked packages' own C library and loader, not the cross-compiler's.
set(target_libs ${target_root}/usr/lib/${cross_triplet}:${target_root}/lib/${cross_triplet})
string(APPEND target_libs :${target_root}/usr/lib/${cross_triplet}/pulseaudio)
set(CMAKE_CXX_FLAGS_INIT "-isystem ${target_root}/usr/include/${cross_triplet}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${target_libs}")
set(CMAKE_CROSSCOMPILING_EMULATOR ${cross_qemu} -L ${target_root})
