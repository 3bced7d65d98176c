# The game in a browser (Emscripten): the web backend, the page's program and the site, a
# folder of static files that any web server can host:
#   site/index.html page.js page.css   the page (src/platform/web/)
#   site/hoxen-glimp.js .wasm          the game
#   site/data/                         the four data files
#   site/manifest.webmanifest icons/   what installs the page as an app
#   site/sw.js                         the service worker that keeps the site offline
#   site/**.gz, **.br                  compressed copies, for servers that send them
# and time-race-frames.js, the race frame's timing under node. tools/dev.sh web builds and
# serves the site.
hg_library(hg_platform_web src/platform/web hg_platform hg_platform_picture hg_platform_headless)

set(HG_WEB_DIR ${CMAKE_SOURCE_DIR}/src/platform/web)
set(HG_SITE_DIR ${CMAKE_BINARY_DIR}/site)

# What waits hands the browser its thread back: these imports suspend the game.
set(HG_WEB_ASYNC_IMPORTS hg_js_wait hg_js_message_box hg_js_about_box hg_js_lockstep_wait)
list(JOIN HG_WEB_ASYNC_IMPORTS "," HG_WEB_ASYNC_LIST)

add_executable(hoxen-glimp-web ${CMAKE_SOURCE_DIR}/src/app/hoxen_glimp_web.cpp)
target_link_libraries(hoxen-glimp-web PRIVATE hg_core hg_platform_web hg_platform_headless
  ${HG_SYSTEM_DISK} hg_watch hg_replay)
target_link_options(hoxen-glimp-web PRIVATE
  "SHELL:--js-library ${HG_WEB_DIR}/web_library.js"
  -sENVIRONMENT=web
  -sASYNCIFY
  "-sASYNCIFY_IMPORTS=${HG_WEB_ASYNC_LIST}"
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH
  -sFILESYSTEM=0
  -sEXPORTED_RUNTIME_METHODS=addRunDependency,removeRunDependency)
set_target_properties(hoxen-glimp-web PROPERTIES
  OUTPUT_NAME hoxen-glimp
  SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${HG_SITE_DIR}
  LINK_DEPENDS ${HG_WEB_DIR}/web_library.js)

set(HG_SITE_FILES "")
foreach(f page.js page.css manifest.webmanifest)
  add_custom_command(OUTPUT ${HG_SITE_DIR}/${f}
    COMMAND ${CMAKE_COMMAND} -E copy ${HG_WEB_DIR}/${f} ${HG_SITE_DIR}/${f}
    DEPENDS ${HG_WEB_DIR}/${f} VERBATIM)
  list(APPEND HG_SITE_FILES ${HG_SITE_DIR}/${f})
endforeach()
foreach(f bgm.drm ql8_snd.dat ql8_wav.dat quorl008.wri)
  add_custom_command(OUTPUT ${HG_SITE_DIR}/data/${f}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/data/${f} ${HG_SITE_DIR}/data/${f}
    DEPENDS ${CMAKE_SOURCE_DIR}/data/${f} VERBATIM)
  list(APPEND HG_SITE_FILES ${HG_SITE_DIR}/data/${f})
endforeach()

# The installed page's icons, from the game's icon.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(HG_SITE_ICONS ${HG_SITE_DIR}/icons/192x192/hoxen-glimp.png
  ${HG_SITE_DIR}/icons/512x512/hoxen-glimp.png)
add_custom_command(OUTPUT ${HG_SITE_ICONS}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/packaging/render_icons.py
    ${CMAKE_SOURCE_DIR}/assets/icon.bmp ${HG_SITE_DIR}/icons 192 512
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/render_icons.py ${CMAKE_SOURCE_DIR}/assets/icon.bmp
  VERBATIM)

# Last, the build's name into the page and the service worker, and the compressed copies.
find_program(HG_NODE NAMES node nodejs REQUIRED)
set(HG_SITE_STAMP ${CMAKE_BINARY_DIR}/site-packed.stamp)
add_custom_command(OUTPUT ${HG_SITE_STAMP}
  BYPRODUCTS ${HG_SITE_DIR}/index.html ${HG_SITE_DIR}/sw.js
  COMMAND ${HG_NODE} ${CMAKE_SOURCE_DIR}/tools/web/pack_site.mjs ${HG_SITE_DIR} ${HG_WEB_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${HG_SITE_STAMP}
  DEPENDS hoxen-glimp-web ${HG_SITE_FILES} ${HG_SITE_ICONS} ${HG_WEB_DIR}/index.html
    ${HG_WEB_DIR}/sw.js ${CMAKE_SOURCE_DIR}/tools/web/pack_site.mjs
    $<TARGET_FILE:hoxen-glimp-web>
  VERBATIM)
add_custom_target(site ALL DEPENDS ${HG_SITE_STAMP})

# The race frame of bench/bench_frame.cpp, timed frame by frame in WebAssembly under node,
# reading the data files from the source tree.
add_executable(time-race-frames ${CMAKE_SOURCE_DIR}/bench/web/time_race_frames.cpp)
target_link_libraries(time-race-frames PRIVATE hg_core hg_platform_headless ${HG_SYSTEM_DISK}
  hg_watch)
target_compile_definitions(time-race-frames PRIVATE HG_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_link_options(time-race-frames PRIVATE -sENVIRONMENT=node -sNODERAWFS -sALLOW_MEMORY_GROWTH)
set_target_properties(time-race-frames PROPERTIES SUFFIX .js)
