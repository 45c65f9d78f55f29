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
  tests/analysis/acquisition_copies_test.cpp
  tests/analysis/acquisition_kernels_test.cpp
  tests/analysis/areal_filter_test.cpp
  tests/analysis/brdf_field_test.cpp
  tests/analysis/cleave_test.cpp
  tests/analysis/data_centre_test.cpp
  tests/analysis/fiducial_pattern_test.cpp
  tests/analysis/fiducial_test.cpp
  tests/analysis/fixed_fft_psf_test.cpp
  tests/analysis/height_distribution_test.cpp
  tests/analysis/histogram_peaks_test.cpp
  tests/analysis/lm_sphere_test.cpp
  tests/analysis/lopoff_test.cpp
  tests/analysis/mtf_map_test.cpp
  tests/analysis/polar_texture_test.cpp
  tests/analysis/poly4_surface_test.cpp
  tests/analysis/profile_extraction_test.cpp
  tests/analysis/profile_roughness_test.cpp
  tests/analysis/profile_spacing_test.cpp
  tests/analysis/profile_spectrum_test.cpp
  tests/analysis/slider_rails_test.cpp
  tests/analysis/slider_region_functions_test.cpp
  tests/analysis/slider_region_maps_test.cpp
  tests/analysis/slider_test.cpp
  tests/analysis/spatial_carrier_test.cpp
  tests/analysis/special_analyses_test.cpp
  tests/analysis/top_area_test.cpp
  tests/analysis/twist_areas_test.cpp
  tests/analysis/white_light_file_test.cpp
  tests/analysis/white_light_films_test.cpp
  tests/analysis/white_light_reload_test.cpp
  tests/core/average_near_test.cpp
  tests/core/map_statistics_test.cpp
  tests/core/matrix_arith_test.cpp
  tests/core/matrix_average_test.cpp
  tests/core/matrix_float_arith_test.cpp
  tests/core/surface_fit_test.cpp
  tests/core/surface_remove_test.cpp
  tests/core/window_test.cpp
  tests/files/file_types_test.cpp
  tests/files/grey_image_test.cpp
  tests/instrument/camera_files_test.cpp
  tests/instrument/ccl_amplifier_test.cpp
  tests/instrument/pattern_align_test.cpp
  tests/instrument/pattern_file_test.cpp
  tests/phase/single_frame_phase_test.cpp
  tests/phase/two_wavelength_test.cpp
  tests/platform/gdi_text_test.cpp
  tests/plot_cells/spectrum_plot_cells_test.cpp
  tests/plots/tg_oblique_test.cpp
  tests/plots/tg_solid_test.cpp
  tests/results/num_dc_test.cpp
  tests/results/result_groups_test.cpp
  tests/results/roughness_results_test.cpp
  tests/script/app_builtins_test.cpp
  tests/script/evaluator_test.cpp
  tests/script/session_test.cpp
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
