# SPDX-License-Identifier: MIT
# cmake -D from=FILE -D to=FILE -P copy_if_missing.cmake: copies only when
# `to` does not exist yet.
if(NOT EXISTS "${to}")
  file(COPY_FILE "${from}" "${to}")
endif()
