# SPDX-License-Identifier: MIT
cmake_minimum_required(VERSION 3.25)
# Lays out the page's folder beside the program: the list of bundled games
# with their titles and title screens, and the licences.

# Each game's title screen, made by the native headless player (the
# Makefile builds it before the web build): the view of its sixth pass.
file(GLOB games RELATIVE ${SOURCE} ${SOURCE}/games/*/*.lvd)
list(SORT games)
file(MAKE_DIRECTORY ${OUT}/cards)
set(json "[")
set(sep "")
foreach(g ${games})
  get_filename_component(dir ${g} DIRECTORY)
  get_filename_component(name ${dir} NAME)
  # The title as the player reads it, in the game's code page as hex bytes:
  # the page decodes it as the player does.
  set(title "")
  if(TITLE_TOOL AND EXISTS ${TITLE_TOOL})
    execute_process(COMMAND ${TITLE_TOOL} ${SOURCE}/${g} RESULT_VARIABLE rc OUTPUT_VARIABLE title
                    ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT rc EQUAL 0)
      set(title "")
      message(WARNING "${g}: no title for the list (${err})")
    endif()
  endif()
  set(card "")
  if(PLAYER AND EXISTS ${PLAYER})
    set(work ${OUT}/../cards-work/${name})
    file(REMOVE_RECURSE ${work})
    # The build's program folder: the game starts at its title, FrameCount 100.
    file(MAKE_DIRECTORY ${work}/home)
    file(COPY ${SOURCE}/data/system DESTINATION ${work}/home)
    execute_process(COMMAND ${PLAYER} --headless --home ${work}/home --seed 1 --frames 6
                            --shots ${work}/shots --shot-frames 105 ${SOURCE}/${g}
                    WORKING_DIRECTORY ${SOURCE} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
    if(rc EQUAL 0 AND EXISTS ${work}/shots/000105.png)
      file(COPY_FILE ${work}/shots/000105.png ${OUT}/cards/${name}.png ONLY_IF_DIFFERENT)
      set(card "cards/${name}.png")
    else()
      message(WARNING "${g}: no title screen for the list (the headless player said: ${err})")
    endif()
  endif()
  string(APPEND json "${sep}\n {\"path\": \"${g}\", \"titleHex\": \"${title}\", \"card\": \"${card}\", \"pack\": \"games/${name}.tar\"}")
  set(sep ",")
endforeach()
if(NOT TITLE_TOOL OR NOT EXISTS "${TITLE_TOOL}")
  message(WARNING "no title reader at '${TITLE_TOOL}': the list names the games by their folders (build the native target leapvista-game-title first)")
endif()
if(NOT PLAYER OR NOT EXISTS "${PLAYER}")
  message(WARNING "no native player at '${PLAYER}': the list shows no title screens (build the native target leapvista first)")
endif()
string(APPEND json "\n]\n")
file(WRITE ${OUT}/games.json.tmp "${json}")
file(COPY_FILE ${OUT}/games.json.tmp ${OUT}/games.json ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}/games.json.tmp)

# The glyph file and the font's licence, which asks that the font's name stay
# out of the derived file's name.
if(EXISTS ${GLYPHS})
  get_filename_component(dir ${GLYPHS} DIRECTORY)
  file(COPY_FILE ${GLYPHS} ${OUT}/glyphs.bin ONLY_IF_DIFFERENT)
  set(licence ${dir}/glyphs-LICENSE.txt)
  if(NOT EXISTS ${licence})
    set(licence ${SOURCE}/data/licenses/glyph-font.txt)
  endif()
  file(COPY_FILE ${licence} ${OUT}/glyphs-LICENSE.txt ONLY_IF_DIFFERENT)
else()
  message(WARNING "no glyph file at ${GLYPHS}: the page will draw no text (build the native target lv_glyphs first)")
endif()

# The game format document the page links to, with its pictures, and as
# a page of its own to read (kept offline by the service worker).
file(MAKE_DIRECTORY ${OUT}/docs)
file(GLOB docs ${SOURCE}/docs/game-format.md ${SOURCE}/docs/*.png)
foreach(d ${docs})
  get_filename_component(n ${d} NAME)
  file(COPY_FILE ${d} ${OUT}/docs/${n} ONLY_IF_DIFFERENT)
endforeach()
if(NOT EXISTS ${OUT}/docs/game-format.html OR ${SOURCE}/docs/game-format.md IS_NEWER_THAN ${OUT}/docs/game-format.html
   OR ${SOURCE}/tools/doc_page.py IS_NEWER_THAN ${OUT}/docs/game-format.html)
  execute_process(COMMAND python3 ${SOURCE}/tools/doc_page.py ${SOURCE}/docs/game-format.md ${OUT}/docs/game-format.html
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "tools/doc_page.py docs/game-format.md failed: ${rc}")
  endif()
endif()

# The tune: FluidSynth in WebAssembly and js-synthesizer's worklet front
# (npm, from the lockfile), the soundfont, and their licences in one file.
set(synth ${SOURCE}/node_modules/js-synthesizer)
set(tune_files ${synth}/externals/libfluidsynth-2.3.0.js ${synth}/dist/js-synthesizer.worklet.min.js)
set(tune_ok TRUE)
foreach(f ${tune_files} ${SOUNDFONT})
  if(NOT EXISTS ${f})
    set(tune_ok FALSE)
    message(WARNING "${f} is missing: the page's tune will be silent (npm ci installs js-synthesizer; apt-get install timgm6mb-soundfont)")
  endif()
endforeach()
if(tune_ok)
  foreach(f ${tune_files})
    get_filename_component(n ${f} NAME)
    file(COPY_FILE ${f} ${OUT}/${n} ONLY_IF_DIFFERENT)
  endforeach()
  file(COPY_FILE ${SOUNDFONT} ${OUT}/TimGM6mb.sf2 ONLY_IF_DIFFERENT)
endif()

# Every part the site ships and its licence, in one file, from the one
# licence inventory (data/licenses/inventory.txt).
execute_process(COMMAND python3 ${SOURCE}/tools/licenses.py web --source ${SOURCE}
                OUTPUT_FILE ${OUT}/LICENSES.txt.tmp RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "tools/licenses.py web failed: ${rc}")
endif()
file(COPY_FILE ${OUT}/LICENSES.txt.tmp ${OUT}/LICENSES.txt ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}/LICENSES.txt.tmp)

# The build's version for the page's About panel.
file(WRITE ${OUT}/about.json.tmp "{\"version\": \"${VERSION}\"}\n")
file(COPY_FILE ${OUT}/about.json.tmp ${OUT}/about.json ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}/about.json.tmp)

# What older builds left that this one no longer serves.
file(REMOVE ${OUT}/leapvista.data ${OUT}/page.js)

# --- What the page fetches, compressed ---------------------------------------
# Any static host will do: the page inflates these itself (the browser's
# DecompressionStream), so no server needs configuring.
find_program(GZIP gzip)
find_program(TAR tar)
if(NOT GZIP OR NOT TAR)
  message(FATAL_ERROR "gzip and tar are needed to lay out the page")
endif()
function(lv_gzip file)
  if(NOT EXISTS ${file}.gz OR ${file} IS_NEWER_THAN ${file}.gz)
    execute_process(COMMAND ${GZIP} -9 -n -c ${file} OUTPUT_FILE ${file}.gz.tmp RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "gzip ${file} failed")
    endif()
    file(RENAME ${file}.gz.tmp ${file}.gz)
  endif()
endfunction()
foreach(f leapvista.wasm leapvista.js glyphs.bin)
  if(EXISTS ${OUT}/${f})
    lv_gzip(${OUT}/${f})
  endif()
endforeach()

# A pack is a tar (GNU format, names in UTF-8, fixed owner and time) of one
# folder, gzip -9: the program folder's built-in files (system/...), and
# each bundled game (NAME/...), the scripts beside them left out.
function(lv_pack dir name out)
  execute_process(COMMAND ${TAR} --format=gnu --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner
                          --exclude=*.txt -cf - ${name}
                  COMMAND ${GZIP} -9 -n
                  WORKING_DIRECTORY ${dir} OUTPUT_FILE ${out}.tmp RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "packing ${dir}/${name} failed")
  endif()
  file(COPY_FILE ${out}.tmp ${out} ONLY_IF_DIFFERENT)
  file(REMOVE ${out}.tmp)
endfunction()
lv_pack(${SOURCE}/data system ${OUT}/program.tar.gz)
file(MAKE_DIRECTORY ${OUT}/games)
foreach(g ${games})
  get_filename_component(dir ${g} DIRECTORY)
  get_filename_component(name ${dir} NAME)
  lv_pack(${SOURCE}/games ${name} ${OUT}/games/${name}.tar.gz)
endforeach()

# --- Installable and offline --------------------------------------------------
# The icons, drawn by the project's own icon tool (the native build's
# make_icon), and the manifest.
file(MAKE_DIRECTORY ${OUT}/icons)
foreach(size 48 192 512)
  if(ICON_TOOL AND EXISTS ${ICON_TOOL})
    if(NOT EXISTS ${OUT}/icons/icon-${size}.png OR ${ICON_TOOL} IS_NEWER_THAN ${OUT}/icons/icon-${size}.png)
      execute_process(COMMAND ${ICON_TOOL} ${OUT}/icons/icon-${size}.png ${size} RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(WARNING "make_icon ${size} failed: the page has no icon of that size")
      endif()
    endif()
  else()
    message(WARNING "no icon tool at '${ICON_TOOL}': the page has no icons (build the native target make_icon first)")
  endif()
endforeach()
file(COPY_FILE ${SOURCE}/web/manifest.webmanifest ${OUT}/manifest.webmanifest ONLY_IF_DIFFERENT)

# The service worker keeps what the page fetches: the page, its scripts and
# style, the program (compressed), the glyphs, the built-in files, every
# bundled game's pack and title screen, the synthesizer and the soundfont.
# Its cache is named by a digest of those files, so a new build replaces it.
file(GLOB cached RELATIVE ${OUT} ${OUT}/*.js ${OUT}/*.css ${OUT}/*.json ${OUT}/*.webmanifest
     ${OUT}/*.gz ${OUT}/*.sf2 ${OUT}/games/*.tar.gz ${OUT}/cards/*.png ${OUT}/icons/*.png ${OUT}/docs/*.html)
# (The page fetches the program's own files compressed only.)
list(FILTER cached EXCLUDE REGEX "^(sw|leapvista)[.]js$")
list(SORT cached)
set(files "'./', 'index.html'")
set(digests "")
foreach(f index.html ${cached})
  file(MD5 ${OUT}/${f} d)
  string(APPEND digests "${f}:${d}\n")
  if(NOT f STREQUAL "index.html")
    string(APPEND files ", '${f}'")
  endif()
endforeach()
string(MD5 version "${digests}")
string(SUBSTRING ${version} 0 16 version)
file(READ ${SOURCE}/web/sw.js.in sw)
string(REPLACE "@VERSION@" "${version}" sw "${sw}")
string(REPLACE "@FILES@" "${files}" sw "${sw}")
file(WRITE ${OUT}/sw.js.tmp "${sw}")
file(COPY_FILE ${OUT}/sw.js.tmp ${OUT}/sw.js ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}/sw.js.tmp)

# --- The packaged site -----------------------------------------------------------
# build/web/leapvista-web-VERSION.zip: the site in one folder, for any static
# host, its licences in LICENSES.txt. Made again when a file of the site is
# newer.
if(VERSION)
  get_filename_component(top ${OUT} DIRECTORY)
  set(name leapvista-web-${VERSION})
  set(zip ${top}/${name}.zip)
  file(GLOB_RECURSE site_files ${OUT}/*)
  set(stale FALSE)
  if(NOT EXISTS ${zip})
    set(stale TRUE)
  endif()
  foreach(f ${site_files})
    if(NOT stale AND ${f} IS_NEWER_THAN ${zip})
      set(stale TRUE)
    endif()
  endforeach()
  if(stale)
    file(REMOVE_RECURSE ${top}/${name})
    file(COPY ${OUT}/ DESTINATION ${top}/${name})
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${zip}.tmp --format=zip ${name}
                    WORKING_DIRECTORY ${top} RESULT_VARIABLE rc)
    file(REMOVE_RECURSE ${top}/${name})
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "packing ${zip} failed")
    endif()
    file(RENAME ${zip}.tmp ${zip})
  endif()
endif()
