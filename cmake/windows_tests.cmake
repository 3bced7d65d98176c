# The Windows build's own tests, run under wine (tools/wine/run.sh, the toolchain's
# emulator): test_win32, the Windows file service and the backend's pieces; and the
# end-to-end tests of tests/win32/e2e/, which drive hoxen-glimp.exe in wine under Xvfb with
# xdotool and compare it with the Linux build's hg-run (HG_LINUX_HG_RUN).
file(GLOB HG_WIN32_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win32/*.cpp)
if(HG_WIN32_TESTS)
  add_executable(test_win32 ${HG_WIN32_TESTS})
  target_link_libraries(test_win32 PRIVATE hg_core hg_platform_win32 hg_platform_win32_disk
    hg_platform_disk hg_replay GTest::gtest GTest::gtest_main)
  target_include_directories(test_win32 PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(test_win32 PRIVATE HG_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set_target_properties(test_win32 PROPERTIES CROSSCOMPILING_EMULATOR
    "${HG_HERMETIC};${CMAKE_CROSSCOMPILING_EMULATOR}")
  gtest_discover_tests(test_win32 DISCOVERY_TIMEOUT 60 TEST_PREFIX "win32."
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR} DISCOVERY_MODE ${HG_DISCOVERY_MODE})
endif()

set(HG_LINUX_HG_RUN "" CACHE FILEPATH "The Linux build's hg-run, for the end-to-end tests")
file(GLOB HG_WIN32_SCRIPT_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win32/e2e/test_*.sh)
foreach(t IN LISTS HG_WIN32_SCRIPT_TESTS)
  get_filename_component(tn ${t} NAME_WE)
  add_test(NAME win32.e2e.${tn} COMMAND ${HG_HERMETIC} ${t})
  set_tests_properties(win32.e2e.${tn} PROPERTIES
    ENVIRONMENT "HG_BUILD_DIR=${CMAKE_BINARY_DIR};HG_SOURCE_DIR=${CMAKE_SOURCE_DIR};HG_LINUX_HG_RUN=${HG_LINUX_HG_RUN};HG_WINE=${CMAKE_CROSSCOMPILING_EMULATOR}"
    # They share the prefix's %APPDATA%, and its desktop process must be on their own
    # display: each runs alone.
    TIMEOUT 600 SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)
endforeach()
