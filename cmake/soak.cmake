# The soak tool, and the data files for the whole-game fuzz target.
file(GLOB HG_SOAK_SRCS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/soak/*.cpp)
add_executable(hg-soak ${HG_SOAK_SRCS})
target_link_libraries(hg-soak PRIVATE hg_core hg_platform_headless hg_platform_posix)
target_compile_definitions(hg-soak PRIVATE HG_DATA_DIR="${CMAKE_SOURCE_DIR}/data")

# A CI-sized soak: a frame costs about 0.5 ms in an optimised build, 3 to 5 ms in a debug or
# sanitised one, so those run fewer frames to stay well under a minute.
if(HG_BUILD_TESTS)
  if(HG_SANITIZE OR CMAKE_BUILD_TYPE STREQUAL "Debug")
    set(HG_SOAK_FRAMES 5000)
  else()
    set(HG_SOAK_FRAMES 40000)
  endif()
  add_test(NAME soak.short
    COMMAND ${HG_HERMETIC} $<TARGET_FILE:hg-soak> --seed 7 --frames ${HG_SOAK_FRAMES})
  set_tests_properties(soak.short PROPERTIES TIMEOUT 300)
endif()

foreach(t fuzz_game fuzz_replay)
  if(TARGET ${t})
    target_compile_definitions(${t} PRIVATE HG_DATA_DIR="${CMAKE_SOURCE_DIR}/data")
  endif()
endforeach()

# In the fuzz build the per-pixel and per-sample loops keep their edge coverage but give no
# comparison hints: their compares are loop counters and sample values, and tracing them
# took three quarters of the time of the whole-game and music targets.
if(HG_FUZZ)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/src/graphics/blit.cpp
    ${CMAKE_SOURCE_DIR}/src/graphics/texmap.cpp ${CMAKE_SOURCE_DIR}/src/platform/picture/picture.cpp
    ${CMAKE_SOURCE_DIR}/src/sound/output.cpp
    PROPERTIES COMPILE_OPTIONS "-fno-sanitize-coverage=trace-pc-guard,inline-8bit-counters,trace-cmp,pc-table,indirect-calls")
endif()
