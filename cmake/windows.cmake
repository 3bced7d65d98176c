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
# The wide entry, wWinMain: the game's own WinMain is another function of that name. The
# packaged game carries no symbols.
target_link_options(hoxen-glimp PRIVATE -municode $<$<CONFIG:Release>:-s>)
# <windows.h> defines macros (IDOK and the like) that would meet the game's own names in the
# next source of a unity build's unit: the sources that include it are a unit each.
set_target_properties(hg_platform_win32 hg_platform_win32_disk hoxen-glimp PROPERTIES
  UNITY_BUILD OFF)

# ---------------------------------------------------------------- the packages
# Built with the rest (the target windows-packages):
#   hoxen-glimp-VERSION-win64.zip        the folder hoxen-glimp-VERSION-win64: the .exe, the
#                                        four data files, LICENSE.txt and README.txt
#   hoxen-glimp-VERSION-win64-setup.exe  the NSIS installer of the same files (makensis)
set(HG_PACKAGE hoxen-glimp-${PROJECT_VERSION}-win64)
set(HG_STAGE ${CMAKE_BINARY_DIR}/package/${HG_PACKAGE})
set(HG_ZIP ${CMAKE_BINARY_DIR}/${HG_PACKAGE}.zip)
set(HG_INSTALLER ${CMAKE_BINARY_DIR}/${HG_PACKAGE}-setup.exe)
# The texts with Windows' line ends, for Notepad of every age.
configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/README.txt.in
  ${CMAKE_BINARY_DIR}/package/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/package/LICENSE.txt @ONLY
  NEWLINE_STYLE CRLF)
configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/hoxen-glimp.nsi.in
  ${CMAKE_BINARY_DIR}/package/hoxen-glimp.nsi @ONLY)
set(HG_DATA_PATHS "")
foreach(f bgm.drm ql8_snd.dat ql8_wav.dat quorl008.wri)
  list(APPEND HG_DATA_PATHS ${CMAKE_SOURCE_DIR}/data/${f})
endforeach()
find_program(HG_MAKENSIS makensis)
add_custom_command(OUTPUT ${HG_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${HG_STAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${HG_STAGE}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:hoxen-glimp> ${HG_DATA_PATHS}
          ${CMAKE_BINARY_DIR}/package/README.txt ${CMAKE_BINARY_DIR}/package/LICENSE.txt
          ${HG_STAGE}/
  COMMAND ${CMAKE_COMMAND} -E tar cf ${HG_ZIP} --format=zip ${HG_PACKAGE}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/package
  DEPENDS hoxen-glimp ${HG_DATA_PATHS} ${CMAKE_BINARY_DIR}/package/README.txt
          ${CMAKE_BINARY_DIR}/package/LICENSE.txt
  COMMENT "Packing ${HG_PACKAGE}.zip" VERBATIM)
set(HG_PACKAGES ${HG_ZIP})
if(HG_MAKENSIS)
  add_custom_command(OUTPUT ${HG_INSTALLER}
    COMMAND ${HG_MAKENSIS} -V2 ${CMAKE_BINARY_DIR}/package/hoxen-glimp.nsi
    DEPENDS ${HG_ZIP} ${CMAKE_BINARY_DIR}/package/hoxen-glimp.nsi ${HG_ICO}
    COMMENT "Making the installer ${HG_PACKAGE}-setup.exe" VERBATIM)
  list(APPEND HG_PACKAGES ${HG_INSTALLER})
else()
  message(STATUS "No makensis (Debian: nsis): no installer")
endif()
add_custom_target(windows-packages ALL DEPENDS ${HG_PACKAGES})
