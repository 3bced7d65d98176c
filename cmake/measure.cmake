# The measuring variant of the game: hoxen-glimp-measure, the same program with a backend
# that logs each tick's time, its first presentation and, at exit, the audio gaps to
# standard error, for tools/measure.sh. The game players get has no such log.
option(HG_MEASURE_TICKS "Build hoxen-glimp-measure, the game that logs its ticks" OFF)

if(HG_MEASURE_TICKS AND HG_BUILD_SDL)
  file(GLOB HG_SDL_SRCS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/sdl/*.cpp)
  add_library(hg_platform_sdl_measure STATIC ${HG_SDL_SRCS})
  target_link_libraries(hg_platform_sdl_measure PUBLIC hg_platform hg_platform_picture hg_platform_box
    hg_platform_posix SDL2::SDL2 X11::X11)
  target_compile_definitions(hg_platform_sdl_measure PRIVATE HG_MEASURE_TICKS=1)
  add_executable(hoxen-glimp-measure ${CMAKE_SOURCE_DIR}/src/app/hoxen_glimp.cpp
    ${CMAKE_SOURCE_DIR}/src/app/desktop_command.cpp)
  target_link_libraries(hoxen-glimp-measure PRIVATE hg_core hg_platform_sdl_measure
    hg_platform_posix hg_replay)
endif()
