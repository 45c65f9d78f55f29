# Brings the build's copy of the bundled configuration up to date with cfg/. Run as
#   cmake -DSRC=<tree>/cfg -DDST=<build>/cfg -P bundled_cfg.cmake
# A file of the copy is replaced only when its source in cfg/ changed since the build last copied
# it (any change, so that a source restored to an older state replaces the copy as well): an
# edit made to the copy (the user's, as the README asks for the simulated part, or the program's
# own, the calibration a zero gage writes) stays until its source is edited. What was copied is
# recorded beside the copy (.<copy's name>.sources: each file's MD5 and name); a file without a
# record is made equal to its source. The initialisation file is also written by the program (the
# main window's placement): its copy is replaced only by a source edited since the copy was
# written, and keeps the placement it holds, in the bundled configuration and in the one beside it
# for the profiler (profiler/) alike.
cmake_minimum_required(VERSION 3.25)

get_filename_component(parent "${DST}" DIRECTORY)
get_filename_component(leaf "${DST}" NAME)
set(record "${parent}/.${leaf}.sources")
set(copied_names "")
set(copied_sums "")
if(EXISTS "${record}")
  file(STRINGS "${record}" lines)
  foreach(line IN LISTS lines)
    string(SUBSTRING "${line}" 0 32 sum)
    string(SUBSTRING "${line}" 33 -1 name)
    list(APPEND copied_names "${name}")
    list(APPEND copied_sums "${sum}")
  endforeach()
endif()
set(written "")

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${SRC}" "${SRC}/*")
foreach(f IN LISTS files)
  set(from "${SRC}/${f}")
  set(to "${DST}/${f}")
  file(MD5 "${from}" sum)
  string(APPEND written "${sum} ${f}\n")
  list(FIND copied_names "${f}" at)
  set(last "")
  if(at GREATER -1)
    list(GET copied_sums ${at} last)
  endif()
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
  elseif(NOT EXISTS "${to}" OR NOT sum STREQUAL last)
    file(COPY_FILE "${from}" "${to}" ONLY_IF_DIFFERENT)
  endif()
endforeach()
file(WRITE "${record}" "${written}")
