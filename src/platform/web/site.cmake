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
