# One precompiled header for many targets of a build tree (the libraries' and the test programs').
#
# The compiler cache must never hand a precompiled header made in another tree to this one: clang
# records the absolute path of the header it was made from and refuses the file once that tree is
# gone. So the header is made in each tree (one compilation, outside the cache), and the
# sources compiled against it are looked up in the cache by a checksum of what went into it (the
# cache's pch_external_checksum: it hashes <file>.sum in place of the precompiled file), which is
# the same in every clone. The checksum covers the compiler, the flags and every header file read;
# a changed header (a package upgrade) reconfigures the tree and so renews it.
function(ts_pch target)
  target_precompile_headers(${target} PRIVATE ${ARGN})
  set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "")

  set(dir ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.dir)
  set(text "")
  foreach(header IN LISTS ARGN)
    string(APPEND text "#include ${header}\n")
  endforeach()
  file(WRITE ${dir}/pch_contents.cxx "${text}")
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  separate_arguments(flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}")
  get_target_property(pic ${target} POSITION_INDEPENDENT_CODE)
  if(pic)
    list(APPEND flags -fPIC)
  endif()
  get_directory_property(options COMPILE_OPTIONS)
  get_target_property(target_options ${target} COMPILE_OPTIONS)
  if(target_options)
    list(APPEND options ${target_options})
  endif()
  foreach(option IN LISTS options)
    if(NOT option MATCHES "\\$<")
      list(APPEND flags ${option})
    endif()
  endforeach()
  if(TARGET GTest::gtest)
    get_target_property(gtest_defs GTest::gtest INTERFACE_COMPILE_DEFINITIONS)
    foreach(def IN LISTS gtest_defs)
      if(def)
        list(APPEND flags -D${def})
      endif()
    endforeach()
  endif()
  execute_process(
    COMMAND ${CMAKE_CXX_COMPILER} ${flags} -std=c++20 -E -P -MD -MF ${dir}/pch_contents.d
            -x c++ ${dir}/pch_contents.cxx -o ${dir}/pch_contents.i
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "The precompiled headers of ${target} do not preprocess: ${flags}")
  endif()
  file(READ ${dir}/pch_contents.d deps)
  string(REPLACE "\\\n" " " deps "${deps}")
  string(REGEX REPLACE "^[^:]*:" "" deps "${deps}")
  separate_arguments(deps UNIX_COMMAND "${deps}")
  file(SHA256 ${dir}/pch_contents.i sum)
  set(summary "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} ${flags}\n${sum}\n")
  foreach(dep IN LISTS deps)
    if(NOT dep STREQUAL "${dir}/pch_contents.cxx")
      file(SHA256 ${dep} sum)
      string(APPEND summary "${dep} ${sum}\n")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${dep})
    endif()
  endforeach()
  string(SHA256 sum "${summary}")
  foreach(suffix pch gch)
    file(WRITE ${dir}/cmake_pch.hxx.${suffix}.sum "${sum}\n")
  endforeach()
endfunction()
