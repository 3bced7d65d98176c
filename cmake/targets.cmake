# Other targets than this machine's: hg-run cross-built for 64-bit Arm Linux
# (cmake/toolchains/aarch64-linux-gnu.cmake, run under qemu-aarch64) and for WebAssembly
# (Emscripten, run under node); tools/compare_targets.sh compares their runs with x86-64's.
if(EMSCRIPTEN)
  # Under node hg-run works on the real files of the machine (NODERAWFS), so the file
  # service on disk reads the run directory and writes the settings file as everywhere
  # else; memory grows with the run's audio; the exit code is main's.
  target_link_options(hg-run PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
  # The soak reads the memory in use from /proc and the page size from sysconf, which
  # WebAssembly has not got.
  set_target_properties(hg-soak PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
