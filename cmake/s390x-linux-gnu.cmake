# Cross-builds for big-endian 64-bit IBM Z (s390x) Linux; see linux-cross.cmake.
set(cross_triplet s390x-linux-gnu)
set(cross_processor s390x)
set(cross_qemu qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
