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
