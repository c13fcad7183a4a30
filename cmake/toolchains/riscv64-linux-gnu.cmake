# 64-bit RISC-V Linux (g++-riscv64-linux-gnu): Debian's riscv64.
set(linux_triplet riscv64-linux-gnu)
set(linux_processor riscv64)
set(linux_debian_architecture riscv64)
set(linux_tarball_processor riscv64)
set(linux_qemu riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
