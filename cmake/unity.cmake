# Unity builds: each target's sources compiled in batches, a batch in one compiler run, so the
# standard and project headers are parsed once a batch instead of once a source. CI's cold builds
# spend most of their time there. A source compiled alone costs about half as much again as in a
# batch, so none is: a file-local name or macro that a batch-mate also defines is renamed, shared
# through a header where the logic is the same, or kept in a namespace named after its file (as
# every test source does). A source that truly cannot share a batch would be listed below.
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
