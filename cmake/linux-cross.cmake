# The shape of a cross-build for another Linux architecture with Debian's cross-compiler, against
# Debian's packages for that architecture installed beside the machine's own (dpkg's multiarch:
# scripts/cross.sh installs them); programs and tests run under qemu-user, which takes that
# architecture's loader and libraries from the machine's multiarch folders. The including
# toolchain file sets
#   cross_triplet     Debian's multiarch triplet, e.g. aarch64-linux-gnu
#   cross_processor   CMAKE_SYSTEM_PROCESSOR, e.g. aarch64
#   cross_qemu        the qemu-user emulator, e.g. qemu-aarch64
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${cross_processor})
# Packages' CMake files are found in the target's multiarch folder (/usr/lib/TRIPLET/cmake), and
# Debian's cross-compiler searches that architecture's multiarch headers and libraries itself.
set(CMAKE_LIBRARY_ARCHITECTURE ${cross_triplet})

set(CMAKE_C_COMPILER ${cross_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${cross_triplet}-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR ${cross_qemu})
