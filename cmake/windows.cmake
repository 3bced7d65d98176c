# The Windows build (cmake/toolchains/x86_64-w64-mingw32.cmake): the Win32 backend, the
# game's hoxen-glimp.exe with its icon, version and manifest, and the packages: a zip and an
# NSIS installer. Everything is linked statically, so that the .exe needs no DLL beyond the
# system's.
enable_language(RC)

hg_library(hg_platform_win32 src/platform/win32 hg_platform hg_platform_picture hg_platform_disk
  hg_platform_win32_disk)
target_link_libraries(hg_platform_win32 PRIVATE winmm gdi32 user32)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(HG_ICO ${CMAKE_BINARY_DIR}/generated/hoxen-glimp.ico)
set(HG_MANIFEST ${CMAKE_SOURCE_DIR}/packaging/windows/hoxen-glimp.manifest)
add_custom_command(OUTPUT ${HG_ICO}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/packaging/windows/render_ico.py
          ${CMAKE_SOURCE_DIR}/assets/icon.bmp ${HG_ICO} 16 24 32 48 64 256
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/windows/render_ico.py
          ${CMAKE_SOURCE_DIR}/packaging/render_icons.py ${CMAKE_SOURCE_DIR}/assets/icon.bmp
  COMMENT "Rendering the Windows icon from assets/icon.bmp" VERBATIM)
configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/hoxen-glimp.rc.in
  ${CMAKE_BINARY_DIR}/generated/hoxen-glimp.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/generated/hoxen-glimp.rc PROPERTIES
  OBJECT_DEPENDS "${HG_ICO};${HG_MANIFEST}")

add_executable(hoxen-glimp WIN32 ${CMAKE_SOURCE_DIR}/src/app/hoxen_glimp_win32.cpp
  ${CMAKE_SOURCE_DIR}/src/app/desktop_command.cpp ${CMAKE_BINARY_DIR}/generated/hoxen-glimp.rc)
target_link_libraries(hoxen-glimp PRIVATE hg_core hg_platform_win32 hg_platform_disk
  hg_platform_win32_disk hg_replay)
# The wide entry, wWinMain: the game's own WinMain is another function of that name.
target_link_options(hoxen-glimp PRIVATE -municode)
