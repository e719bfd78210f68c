# Cross-builds for big-endian 64-bit IBM Z (s390x) Linux with Debian's cross-compiler, against
# Debian's s390x packages unpacked into $NEWTON_TARGET_ROOT (scripts/bigendian.sh makes it);
# tests run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_LIBRARY_ARCHITECTURE s390x-linux-gnu)

set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)

set(target_root $ENV{NEWTON_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH ${target_root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian keeps SDL's configuration header in the multiarch include folder, and the libraries
# that libSDL2 needs beside it (PulseAudio keeps one in a folder of its own). The tests run with
# the unpacked packages' own C library and loader, not the cross-compiler's.
set(target_libs ${target_root}/usr/lib/s390x-linux-gnu:${target_root}/lib/s390x-linux-gnu)
string(APPEND target_libs :${target_root}/usr/lib/s390x-linux-gnu/pulseaudio)
set(CMAKE_CXX_FLAGS_INIT "-isystem ${target_root}/usr/include/s390x-linux-gnu")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${target_libs}")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L ${target_root})
