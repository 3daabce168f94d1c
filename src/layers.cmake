# SPDX-License-Identifier: MIT
# One library per layer, each linking only the layers below it
# (docs/architecture.md; tools/check_layers.py checks the includes). No
# library but the desktop back end's links SDL.
lv_library(lv_base base)
# Code pages other than CP932 (which base/ converts from its own table), from
# the folder the build names: the C library's iconv on the desktop
# (base/codepage_iconv), none in the browser (base/codepage_none).
lv_library(lv_codepages ${LV_CODEPAGES})
target_link_libraries(lv_base PUBLIC lv_codepages)

# The seam: what a back end implements and what passes through it.
lv_library(lv_platform platform gfx)
target_link_libraries(lv_platform PUBLIC lv_base)

# The media code every back end shares, by kind.
lv_library(lv_input input)
target_link_libraries(lv_input PUBLIC lv_base)
# The recorder, which the page's program links as the desktop's does.
lv_library(lv_record record)
target_link_libraries(lv_record PUBLIC lv_platform lv_input)
lv_library(lv_music media/music)
target_link_libraries(lv_music PUBLIC lv_platform)
lv_library(lv_sound media/sound)
target_link_libraries(lv_sound PUBLIC lv_platform)
lv_library(lv_text media/text)
target_link_libraries(lv_text PUBLIC lv_platform)
# Sniffing and the readers of our own; the decoders behind ReadPicture
# (media/pictures/picture_codecs.h) come from the library the build names in
# LV_PICTURE_CODECS (the desktop's over the system libraries, the browser's
# over our readers), linked after the pictures, which call them.
lv_library(lv_pictures media/pictures)
target_link_libraries(lv_pictures PUBLIC lv_platform INTERFACE ${LV_PICTURE_CODECS})

# The game, bottom to top: the state, the services over it, the game's
# files, the scenes, and the main loop above them.
lv_library(lv_shell shell)
target_link_libraries(lv_shell PUBLIC lv_platform)
lv_library(lv_services services)
target_link_libraries(lv_services PUBLIC lv_shell)
lv_library(lv_content content)
target_link_libraries(lv_content PUBLIC lv_services lv_pictures)
lv_library(lv_scenes scenes)
target_link_libraries(lv_scenes PUBLIC lv_content)
lv_library(lv_loop loop)
target_link_libraries(lv_loop PUBLIC lv_scenes)

# The headless back end, which both builds have.
lv_library(lv_headless headless)
target_link_libraries(lv_headless PUBLIC lv_platform lv_input)
