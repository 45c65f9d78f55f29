# Brings the build's copy of the bundled configuration up to date with cfg/. Run as
#   cmake -DSRC=<tree>/cfg -DDST=<build>/cfg -P bundled_cfg.cmake
# A file the program only reads is copied whenever it differs from the source, so that a source
# file restored to an older state replaces the copy as well. The initialisation file is also
# written by the program (the main window's placement): its copy is replaced only by a source
# edited since the copy was written, and keeps the placement it holds, in the bundled
# configuration and in the one beside it for the profiler (profiler/) alike.
cmake_minimum_required(VERSION 3.25)

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${SRC}" "${SRC}/*")
foreach(f IN LISTS files)
  set(from "${SRC}/${f}")
  set(to "${DST}/${f}")
  get_filename_component(dir "${to}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  get_filename_component(name "${f}" NAME)
  if(name STREQUAL "Tessaray.ini")
    if(NOT EXISTS "${to}")
      file(COPY_FILE "${from}" "${to}")
    elseif("${from}" IS_NEWER_THAN "${to}")
      # The edited file replaces the copy, and the placement the program kept in the copy stays
      # (unless the edit gives one of its own): editing a setting does not move the window.
      file(READ "${to}" old)
      file(READ "${from}" new)
      string(REGEX MATCH "(^|\n)\\[Window\\][^[]*" kept "${old}")
      string(REGEX MATCH "(^|\n)\\[Window\\]" given "${new}")
      if(kept AND NOT given)
        string(REGEX REPLACE "^\n" "" kept "${kept}")
        if(NOT new MATCHES "\n$")
          string(APPEND new "\n")
        endif()
        file(WRITE "${to}" "${new}${kept}")
      else()
        file(COPY_FILE "${from}" "${to}")
      endif()
    endif()
  else()
    file(COPY_FILE "${from}" "${to}" ONLY_IF_DIFFERENT)
  endif()
endforeach()
