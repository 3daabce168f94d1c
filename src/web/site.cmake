# Lays out the page's folder beside the program: the list of bundled games
# and the licences.
file(GLOB games RELATIVE ${SOURCE} ${SOURCE}/games/*/*.lvd)
list(SORT games)
set(json "[")
set(sep "")
foreach(g ${games})
  string(APPEND json "${sep}\"${g}\"")
  set(sep ",")
endforeach()
string(APPEND json "]\n")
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

# The game format document the page links to, with its pictures.
file(MAKE_DIRECTORY ${OUT}/docs)
file(GLOB docs ${SOURCE}/docs/game-format.md ${SOURCE}/docs/*.png)
foreach(d ${docs})
  get_filename_component(n ${d} NAME)
  file(COPY_FILE ${d} ${OUT}/docs/${n} ONLY_IF_DIFFERENT)
endforeach()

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
  # From the one licence inventory (data/licenses/inventory.txt).
  execute_process(COMMAND python3 ${SOURCE}/tools/licenses.py web --source ${SOURCE}
                  OUTPUT_FILE ${OUT}/LICENSES.txt.tmp RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "tools/licenses.py web failed: ${rc}")
  endif()
  file(COPY_FILE ${OUT}/LICENSES.txt.tmp ${OUT}/LICENSES.txt ONLY_IF_DIFFERENT)
  file(REMOVE ${OUT}/LICENSES.txt.tmp)
endif()
