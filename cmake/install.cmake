# Installation and the Debian package, laid out as Debian lays out its games:
#
#   games/hoxen-glimp                     launcher: changes to the data directory, runs the game
#   libexec/hoxen-glimp/hoxen-glimp       the game
#   share/games/hoxen-glimp/              its four data files (the game's current directory)
#   share/applications/, share/metainfo/, share/icons/hicolor/, share/man/man6/
#   share/doc/hoxen-glimp/                copyright, changelog.Debian.gz, the manual quorl008.wri
#
# HG_INSTALL_GAMESDIR puts the launcher elsewhere (bin, for a prefix such as ~/.local whose
# games directory is on nobody's PATH).
# The launcher, the desktop entry and the manual page name installed paths: they are
# written at install time from the prefix being installed to, so `cmake --install --prefix`
# and CPack (which installs with DESTDIR into /usr) both get the right paths.

include(GNUInstallDirs)

if(NOT TARGET hoxen-glimp OR WIN32)
  return()  # Windows has its own packages (cmake/windows.cmake)
endif()

set(HG_APP_ID io.github.hoxen_glimp.HoxenGlimp)
set(HG_INSTALL_GAMESDIR games CACHE STRING "Where the launcher goes, under the prefix")
set(HG_PKG_DATADIR ${CMAKE_INSTALL_DATADIR}/games/hoxen-glimp)
set(HG_PKG_LIBEXECDIR ${CMAKE_INSTALL_LIBEXECDIR}/hoxen-glimp)
set(HG_DATA_FILES bgm.drm ql8_snd.dat ql8_wav.dat quorl008.wri)
set(HG_ICON_SIZES 32 48 64 128 256)

# ---------------------------------------------------------------- icons from assets/icon.bmp
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(HG_ICON_DIR ${CMAKE_BINARY_DIR}/packaging/icons)
set(HG_ICON_PNGS "")
foreach(s IN LISTS HG_ICON_SIZES)
  list(APPEND HG_ICON_PNGS ${HG_ICON_DIR}/${s}x${s}/hoxen-glimp.png)
endforeach()
add_custom_command(OUTPUT ${HG_ICON_PNGS}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/packaging/render_icons.py
          ${CMAKE_SOURCE_DIR}/assets/icon.bmp ${HG_ICON_DIR} ${HG_ICON_SIZES}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/render_icons.py ${CMAKE_SOURCE_DIR}/assets/icon.bmp
  COMMENT "Rendering the hicolor icons from assets/icon.bmp"
  VERBATIM)
add_custom_target(hg_icons ALL DEPENDS ${HG_ICON_PNGS})

# ---------------------------------------------------------------- fixed files
install(TARGETS hoxen-glimp RUNTIME DESTINATION ${HG_PKG_LIBEXECDIR})
list(TRANSFORM HG_DATA_FILES PREPEND ${CMAKE_SOURCE_DIR}/data/ OUTPUT_VARIABLE hg_data_paths)
install(FILES ${hg_data_paths} DESTINATION ${HG_PKG_DATADIR})
foreach(s IN LISTS HG_ICON_SIZES)
  install(FILES ${HG_ICON_DIR}/${s}x${s}/hoxen-glimp.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${s}x${s}/apps)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${HG_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_SOURCE_DIR}/data/quorl008.wri
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# ---------------------------------------------------------------- files naming installed paths
find_program(HG_GZIP gzip REQUIRED)
string(CONFIGURE [[
  # A relative prefix (`--prefix stage`) is where the files go from the directory the
  # install runs in; the installed files must name it in full.
  function(hg_full_dir out dir)
    if(IS_ABSOLUTE "${dir}")
      set(${out} "${dir}" PARENT_SCOPE)
    else()
      get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
      set(${out} "${prefix}/${dir}" PARENT_SCOPE)
    endif()
  endfunction()
  hg_full_dir(HG_BIN_DIR "@HG_INSTALL_GAMESDIR@")
  hg_full_dir(HG_DATA_DIR "@HG_PKG_DATADIR@")
  hg_full_dir(HG_LIBEXEC_DIR "@HG_PKG_LIBEXECDIR@")
  hg_full_dir(HG_DOC_DIR "@CMAKE_INSTALL_DOCDIR@")
  hg_full_dir(HG_MAN_DIR "@CMAKE_INSTALL_MANDIR@")
  hg_full_dir(HG_APPS_DIR "@CMAKE_INSTALL_DATADIR@/applications")
  set(HG_EXECUTABLE "${HG_LIBEXEC_DIR}/hoxen-glimp")
  set(HG_VERSION "@PROJECT_VERSION@")
  # The desktop entry runs the launcher as one quoted argument, so that a prefix with a space
  # in it stays whole: ", `, $ and \ are escaped in it, a backslash then doubled again as
  # the entry's strings want, and % written as %%.
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" HG_LAUNCHER_EXEC "${HG_BIN_DIR}/hoxen-glimp")
  string(REPLACE "\\" "\\\\" HG_LAUNCHER_EXEC "${HG_LAUNCHER_EXEC}")
  string(REPLACE "%" "%%" HG_LAUNCHER_EXEC "${HG_LAUNCHER_EXEC}")
  # A '-' in a manual page is a hyphen; paths need the minus sign.
  string(REPLACE "-" "\\-" HG_DATA_DIR_ROFF "${HG_DATA_DIR}")
  string(REPLACE "-" "\\-" HG_DOC_DIR_ROFF "${HG_DOC_DIR}")

  set(src "@CMAKE_SOURCE_DIR@/packaging")
  set(out "@CMAKE_BINARY_DIR@/packaging/install")
  configure_file("${src}/hoxen-glimp.in" "${out}/hoxen-glimp" @ONLY)
  configure_file("${src}/hoxen-glimp.desktop.in" "${out}/@HG_APP_ID@.desktop" @ONLY)
  configure_file("${src}/hoxen-glimp.6.in" "${out}/hoxen-glimp.6" @ONLY)
  execute_process(COMMAND "@HG_GZIP@" -9nf "${out}/hoxen-glimp.6" COMMAND_ERROR_IS_FATAL ANY)

  file(INSTALL "${out}/hoxen-glimp" DESTINATION "${HG_BIN_DIR}"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                        WORLD_READ WORLD_EXECUTE)
  file(INSTALL "${out}/@HG_APP_ID@.desktop" DESTINATION "${HG_APPS_DIR}")
  file(INSTALL "${out}/hoxen-glimp.6.gz" DESTINATION "${HG_MAN_DIR}/man6")
]] hg_install_code @ONLY)
install(CODE "${hg_install_code}")

# ---------------------------------------------------------------- the Debian package
# The package's maintainer: whoever builds it, as Debian's tools name them (DEBFULLNAME and
# DEBEMAIL), or the project.
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(hg_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(hg_maintainer "The Hoxen Glimp! developers <hoxen-glimp@users.noreply.github.com>")
endif()
set(HG_DEB_MAINTAINER "${hg_maintainer}"
    CACHE STRING "Maintainer field of the Debian package: name <address>")
if(NOT HG_DEB_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+\\.[a-z]+>$")
  message(FATAL_ERROR "HG_DEB_MAINTAINER must be \"Name <address>\", not \"${HG_DEB_MAINTAINER}\"")
endif()

# The Debian changelog of the package's own releases, with its maintainer, as lintian wants
# it for a package that is not Debian's own.
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.Debian.in
               ${CMAKE_BINARY_DIR}/packaging/changelog.Debian @ONLY)
execute_process(COMMAND ${HG_GZIP} -9nkf ${CMAKE_BINARY_DIR}/packaging/changelog.Debian
                COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME hoxen-glimp)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hoxen-glimp)
set(CPACK_PACKAGE_VENDOR "The Hoxen Glimp! developers")
set(CPACK_PACKAGE_CONTACT "${HG_DEB_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3-D tunnel racer in the style of the 1990s")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Hoxen Glimp! is a small single-player 3-D tunnel racer. You fly a craft
through a textured octagonal tunnel that bends up and down along a looping
course; each pass from the start line to the goal line is a timed lap, and
the best lap is kept between runs. Every pixel is drawn by the game into an
8-bit palettised picture and all sound and music is mixed by the game
itself. It is played with the keyboard or a gamepad.")
# CPack installs with DESTDIR and the prefix /usr, so the install-time paths above are the
# package's own.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(HG_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(HG_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libsdl2-2.0-0 (>= 2.0.18), libx11-6, libstdc++6, libgcc-s1, libc6")
endif()
set(HG_DEB_DATA_DIR ${CPACK_INSTALL_PREFIX}/${HG_PKG_DATADIR})
configure_file(${CMAKE_SOURCE_DIR}/packaging/prerm.in ${CMAKE_BINARY_DIR}/packaging/deb/prerm
               @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
               GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/deb/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
