# SPDX-License-Identifier: MIT
# Installs the desktop entry with Exec naming the installed player by its
# full path: a desktop started with systemd's PATH (no /usr/games, no
# ~/.local/bin) finds it all the same. Run at install time, where
# CMAKE_INSTALL_PREFIX is the prefix given to `cmake --install`; the caller
# sets LV_DESKTOP_SOURCE, LV_BINDIR and LV_DATADIR (as configured).
if(IS_ABSOLUTE "${LV_BINDIR}")
  set(exe "${LV_BINDIR}/leapvista")
else()
  set(exe "${CMAKE_INSTALL_PREFIX}/${LV_BINDIR}/leapvista")
endif()
# A path with a space or a character that the Exec key reserves is quoted
# as desktop entries quote arguments; then the value's own escape doubles
# each backslash, and a percent sign is doubled.
if(exe MATCHES "[^A-Za-z0-9_./+,:@=-]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" quoted "${exe}")
  set(exe "\"${quoted}\"")
endif()
string(REPLACE "\\" "\\\\" exe "${exe}")
string(REPLACE "%" "%%" exe "${exe}")
file(READ "${LV_DESKTOP_SOURCE}" entry)
if(NOT entry MATCHES "\nExec=leapvista ")
  message(FATAL_ERROR "${LV_DESKTOP_SOURCE}: no \"Exec=leapvista \" line to name the installed player in")
endif()
string(REPLACE "\nExec=leapvista " "\nExec=${exe} " entry "${entry}")
get_filename_component(name "${LV_DESKTOP_SOURCE}" NAME)
set(out "${CMAKE_CURRENT_BINARY_DIR}/desktop-entry/${name}")
file(WRITE "${out}" "${entry}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${LV_DATADIR}/applications" TYPE FILE FILES "${out}")
