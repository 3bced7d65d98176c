# 32-bit x86 Linux with Debian's cross compiler (g++-i686-linux-gnu). The binaries run on an
# x86-64 host with the 32-bit runtime (libc6-i386, lib32stdc++6) installed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_ASM_COMPILER i686-linux-gnu-gcc)
