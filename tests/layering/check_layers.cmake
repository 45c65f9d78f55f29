# Checks that every source under src/ includes only what its library may depend on: dependencies
# point downwards, and a lower folder never includes a higher one. Run as
#   cmake -DSRC=<tree>/src -P check_layers.cmake
# A library is a top folder of src/, except where a subfolder is a library of its own (platform's
# folders, the run time, the toolkit's platform code, the phase computations of the instrument
# layer, which also use analysis kernels, and the instrument hardware object, an object of the run
# time) or a topic whose direction matters (analysis/kernels is
# below analysis/wavelength_tuning and analysis/texture).

cmake_minimum_required(VERSION 3.25)

set(lower_platform platform/gdi platform/present platform/print platform/rpc platform/win)

set(may_core "")
set(may_platform/gdi core)
set(may_platform/present core platform/gdi)
set(may_platform/print core platform/gdi)
set(may_platform/rpc core)
set(may_platform/win core platform/gdi platform/present)
set(may_files core)
set(may_script core)
set(may_analysis/kernels core files)
set(may_analysis/texture core files analysis/kernels)
set(may_analysis/wavelength_tuning core files analysis/kernels)
set(may_analysis core files analysis/kernels analysis/texture analysis/wavelength_tuning)
set(may_instrument core ${lower_platform})
set(may_instrument/phase core analysis analysis/kernels)
set(may_instrument/hardware core ${lower_platform} instrument model/runtime)
set(may_sim core)
set(may_model/runtime core)
set(may_model core ${lower_platform} files instrument instrument/phase analysis model/runtime)
set(may_toolkit/platform core ${lower_platform} instrument)
set(above_toolkit core ${lower_platform} files instrument instrument/phase instrument/hardware analysis script
    model/runtime model toolkit/platform toolkit)
set(may_toolkit ${above_toolkit})
set(may_results ${above_toolkit})
set(may_plots ${above_toolkit})
set(may_views ${above_toolkit} results plots)
set(may_cells ${above_toolkit} analysis/kernels analysis/texture results views plots)
set(may_desktop ${above_toolkit} results views plots cells)
set(may_app ${above_toolkit} results views desktop plots cells)
set(may_applications ${above_toolkit} results views desktop plots cells app)
# main wires the library start-up steps of the layers, the fixed-point FFT tables among them.
set(may_main ${above_toolkit} results views desktop app plots cells analysis/kernels)

function(library_of path out)
  string(REGEX MATCH "^[^/]+/[^/]+" two "${path}")
  string(REGEX MATCH "^[^/]+" one "${path}")
  if(two MATCHES "^platform/" OR two STREQUAL "model/runtime" OR two STREQUAL "toolkit/platform"
     OR two STREQUAL "instrument/phase" OR two STREQUAL "instrument/hardware" OR two MATCHES "^analysis/(kernels|texture|wavelength_tuning)$")
    if(path MATCHES "^${two}/")
      set(${out} "${two}" PARENT_SCOPE)
      return()
    endif()
  endif()
  set(${out} "${one}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${SRC}" "${SRC}/*.h" "${SRC}/*.cpp" "${SRC}/*.inc")
set(faults 0)
foreach(source IN LISTS sources)
  library_of("${source}" from)
  if(NOT DEFINED may_${from})
    message(SEND_ERROR "${source}: folder ${from} has no place in the layering table")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  file(STRINGS "${SRC}/${source}" lines REGEX "^#include \"[a-z_]+/")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
    library_of("${included}" to)
    if(NOT to STREQUAL from AND NOT to IN_LIST may_${from})
      message(SEND_ERROR "${source}: ${from} must not include ${included}")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "${faults} includes against the layering")
endif()
