# Unity builds: each target's sources compiled in batches, a batch in one compiler run, so the
# standard and project headers are parsed once a batch instead of once a source. CI's cold builds
# spend most of their time there. The sources below cannot share a batch (file-local names or
# macros that another source of their target also defines); they are compiled on their own.
# A source that breaks a batch joins this list, or better, renames what collides.
set(TS_UNITY_ALONE
)

function(ts_unity_apply)
  if(NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  set(dirs "")
  set(todo ${PROJECT_SOURCE_DIR})
  while(todo)
    list(POP_FRONT todo dir)
    list(APPEND dirs ${dir})
    get_property(sub DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND todo ${sub})
  endwhile()
  set(files "")
  foreach(f IN LISTS TS_UNITY_ALONE)
    list(APPEND files ${PROJECT_SOURCE_DIR}/${f})
  endforeach()
  if(files)
    set_source_files_properties(${files} DIRECTORY ${dirs} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()
