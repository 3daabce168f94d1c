# SPDX-License-Identifier: MIT
# The browser build (emscripten): the desktop's libraries of the layers
# (src/layers.cmake), with the browser's back end linked in place of the
# desktop's. Included from the top-level CMakeLists.txt under EMSCRIPTEN.

set(lv_web_dir ${CMAKE_CURRENT_SOURCE_DIR}/src/web)
set(lv_web_out ${CMAKE_CURRENT_BINARY_DIR}/site)

# Exceptions carry the failure model; Asyncify lets the blocking calls of the
# scenes (dialogs, message boxes, the frame sleep) wait on the page.
set(lv_web_flags -fexceptions)
add_compile_options(${lv_web_flags})
add_link_options(${lv_web_flags})

# libc++ marks std::filesystem::u8path deprecated in C++20 (libstdc++ does
# not); the core keeps it for both builds.
list(APPEND LV_WARNINGS -Wno-deprecated-declarations)

# The same libraries as the desktop's, layer by layer (src/layers.cmake),
# with the browser's choices: no code page but CP932 (no iconv here), and the
# pictures decoded by our own readers and the browser (web_codecs.cpp).
set(LV_CODEPAGES base/codepage_none)
set(LV_PICTURE_CODECS lv_codecs_web)
include(${CMAKE_CURRENT_SOURCE_DIR}/src/layers.cmake)
add_library(lv_codecs_web STATIC ${lv_web_dir}/web_codecs.cpp)
target_compile_options(lv_codecs_web PRIVATE ${LV_WARNINGS})
target_link_libraries(lv_codecs_web PUBLIC lv_pictures)

# The browser's back end, as lv_sdl is the desktop's.
file(GLOB lv_web_srcs CONFIGURE_DEPENDS ${lv_web_dir}/*.cpp)
list(REMOVE_ITEM lv_web_srcs ${lv_web_dir}/web_codecs.cpp)
add_library(lv_web STATIC ${lv_web_srcs})
target_include_directories(lv_web PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_compile_options(lv_web PRIVATE ${LV_WARNINGS})
target_link_libraries(lv_web PUBLIC lv_platform lv_input lv_music lv_sound lv_text lv_pictures)

# The app's command line; its run.cpp picks the desktop back ends, and its
# trace needs the floating-point to_chars that this libc++ lacks.
add_library(lv_app_web STATIC ${CMAKE_CURRENT_SOURCE_DIR}/src/app/options.cpp)
target_include_directories(lv_app_web PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_compile_options(lv_app_web PRIVATE ${LV_WARNINGS})
target_link_libraries(lv_app_web PUBLIC lv_loop lv_record lv_headless lv_web)

# The page's program (app/web/, as app/main.cpp is the desktop's).
file(GLOB lv_web_main_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/app/web/*.cpp)
add_executable(leapvista ${lv_web_main_srcs})
target_compile_options(leapvista PRIVATE ${LV_WARNINGS})
target_link_libraries(leapvista PRIVATE lv_app_web)
set_target_properties(leapvista PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${lv_web_out})
target_link_options(leapvista PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH -sTOTAL_STACK=1048576
  -sMAXIMUM_MEMORY=2GB  # a sheet of 2^26 pixels is 256 MB; with its decoding the memory grows to 644 MB
  -sEXIT_RUNTIME=0 -sINVOKE_RUN=0 -lidbfs.js
  "-sEXPORTED_FUNCTIONS=_main,_malloc,_free"
  "-sEXPORTED_RUNTIME_METHODS=FS,IDBFS,callMain,ccall,UTF8ToString,stringToUTF8,lengthBytesUTF8"
  # No packed data file: the page fetches the program folder and each game
  # as a compressed pack of its own (site.cmake), the title's first.
  )

# The glyphs, drawn by the native build's FreeType renderer (`make web`
# builds them first: cmake --build --preset release --target lv_glyphs).
set(LV_GLYPHS_FILE ${CMAKE_CURRENT_SOURCE_DIR}/build/release/glyphs.bin CACHE FILEPATH
    "The glyph file of the native build")

# The native player, which makes the list's title screens (`make web` builds
# it first).
set(LV_NATIVE_PLAYER ${CMAKE_CURRENT_SOURCE_DIR}/build/release/leapvista CACHE FILEPATH
    "The native player that draws the bundled games' title screens")

# The native build's reader of game files' titles, for the list of games.
set(LV_TITLE_TOOL ${CMAKE_CURRENT_SOURCE_DIR}/build/release/leapvista-game-title CACHE FILEPATH
    "The native build's leapvista-game-title, which reads the bundled games' titles")

# The project's icon tool, for the page's icons.
set(LV_ICON_TOOL ${CMAKE_CURRENT_SOURCE_DIR}/build/release/make_icon CACHE FILEPATH
    "The native build's make_icon, which draws the page's icons")

# The tune's soundfont, served beside the page (Debian's timgm6mb-soundfont).
set(LV_WEB_SOUNDFONT /usr/share/sounds/sf2/TimGM6mb.sf2 CACHE FILEPATH "The General MIDI soundfont of the page")

# The page beside the program: HTML, script, style, the list of games, the
# licences.
file(GLOB lv_web_page CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/*.html
     ${CMAKE_CURRENT_SOURCE_DIR}/web/*.js ${CMAKE_CURRENT_SOURCE_DIR}/web/*.css)
add_custom_target(leapvista_page ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${lv_web_out}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${lv_web_page} ${lv_web_out}/
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR} -DOUT=${lv_web_out}
          -DGLYPHS=${LV_GLYPHS_FILE} -DPLAYER=${LV_NATIVE_PLAYER} -DICON_TOOL=${LV_ICON_TOOL} -DVERSION=${PROJECT_VERSION}
          -DTITLE_TOOL=${LV_TITLE_TOOL}
          -DSOUNDFONT=${LV_WEB_SOUNDFONT} -P ${lv_web_dir}/site.cmake
  DEPENDS ${lv_web_page} ${lv_web_dir}/site.cmake ${CMAKE_CURRENT_SOURCE_DIR}/web/sw.js.in
          ${CMAKE_CURRENT_SOURCE_DIR}/web/manifest.webmanifest
  VERBATIM)
# The site compresses the program's files: they must be there first.
add_dependencies(leapvista_page leapvista)
