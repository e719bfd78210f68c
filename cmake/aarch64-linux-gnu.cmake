# Cross-builds for 64-bit ARM (arm64: Raspberry Pi 4 and 5, ARM laptops) Linux; see
# linux-cross.cmake.
set(cross_triplet aarch64-linux-gnu)
set(cross_processor aarch64)
set(cross_qemu qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
