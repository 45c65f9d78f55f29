# Unity builds: each target's sources compiled in batches, a batch in one compiler run, so the
# standard and project headers are parsed once a batch instead of once a source. CI's cold builds
# spend most of their time there. The sources below cannot share a batch (file-local names or
# macros that another source of their target also defines); they are compiled on their own.
# A source that breaks a batch joins this list, or better, renames what collides.
set(TS_UNITY_ALONE
  src/app/app_host.cpp
  src/app/app_pattern_stand_in.cpp
  src/app/build/app_builder.cpp
  src/app/build/app_tree.cpp
  src/app/build/focus_menus.cpp
  src/app/calibration/vexor_cal2.cpp
  src/app/engine/app2_acquire_phase.cpp
  src/app/engine/app2_acquire_prepare.cpp
  src/app/engine/app2_auto_center.cpp
  src/app/engine/app2_average.cpp
  src/app/engine/app2_calibration_files.cpp
  src/app/engine/app2_efi.cpp
  src/app/engine/app2_generate.cpp
  src/app/engine/app2_load.cpp
  src/app/engine/app2_manipulate.cpp
  src/app/engine/app2_profiler_measure.cpp
  src/app/engine/app2_optical.cpp
  src/app/engine/app2_snap_fringe.cpp
  src/app/engine/app2_swli.cpp
  src/app/engine/app2_sys_char.cpp
  src/app/engine/app2_zernike.cpp
  src/app/instrument/app_camera_mode.cpp
  src/app/instrument/app_events.cpp
  src/app/instrument/app_light_level.cpp
  src/app/instrument/app_patterns.cpp
  src/app/instrument/app_pendant.cpp
  src/app/masks/kvl_mask_editor.cpp
  src/app/script/app_script_auto.cpp
  src/app/script/app_script_data.cpp
  src/app/script/app_script_fiducials.cpp
  src/app/script/app_script_latcal.cpp
  src/app/script/app_script_masks.cpp
  src/app/script/app_script_measure.cpp
  src/app/pattern/sc_pat_map_stat.cpp
  src/app/pattern/sc_pattern_editor.cpp
  src/app/pattern/sc_pattern_editor_commands.cpp
  src/app/pattern/sc_pattern_editor_display.cpp
  src/app/pattern/sc_pattern_editor_edits.cpp
  src/app/pattern/sc_pos_list.cpp
  src/applications/gauge/ftp_acquire.cpp
  src/applications/gauge/ftp_dispersion.cpp
  src/applications/gauge/ftp_positions.cpp
  src/applications/gauge/ftp_results_dc.cpp
  src/applications/gauge/ftp_results_export.cpp
  src/applications/gauge/ftp_saving.cpp
  src/applications/gauge/ftp_zero_gage.cpp
  src/applications/interferometer/auto_null_calibrate.cpp
  src/applications/interferometer/auto_null_mgr.cpp
  src/applications/interferometer/disk_flat_app.cpp
  src/applications/interferometer/rad_crv_mgr.cpp
  src/applications/interferometer/radius_scale_app.cpp
  src/applications/interferometer/radius_three_zone_app.cpp
  src/applications/interferometer/ritchey_common_app.cpp
  src/applications/microscope/step_ht_app.cpp
  src/applications/microscope/vexor_film_save.cpp
  src/applications/multi_surface/kvl_app.cpp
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
