// Where the committed test data, the reference scripts and bundled files, and this build's
// programs and simulated device libraries are. The paths are compiled into one small file of the
// test support library only, so that the test sources themselves compile alike in every clone of
// the project (and a second clone's build is served from the compiler cache). The names stand for
// plain C strings; a path is joined to more text with std::string, not by literal concatenation.
#pragma once

// Hands paths to the test sources in two steps: a TS_ macro expands to a variable in test_path,
// and the linker binds that variable to its definition in test_data.cpp. The test data directory
// goes through a function instead. A new path needs a definition in the build, one in
// test_data.cpp, a declaration here and, for the TS_ spelling, a macro; name and type have to be
// kept in step by hand. The pointers are constant, so there is no set-up call to make first, and
// threads may read them without a lock.
const char* ts_test_data_dir();

// The build's own macro is TS_TEST_DATA_DIR, a different name, so the two do not collide. Every
// use is a call that returns a pointer to static text: it may be kept, and must not be freed.
#define TS_TEST_DATA ts_test_data_dir()

namespace test_path {
// The first const protects the characters, the second the pointer, so no test can redirect a path
// for the tests that run after it in the same program. With extern and no value this only
// declares, so any number of sources may include it.
extern const char* const procedure_model;
extern const char* const three_zone_reference;
extern const char* const absolute_tests_reference;
extern const char* const acquired_phase_reference;
extern const char* const air_wavelength;
extern const char* const ftp_surfaces_reference;
extern const char* const stl_surface_reference;
extern const char* const ftp_two_sided_reference;
extern const char* const build_dir;
extern const char* const bundled_cfg;
extern const char* const camera_fixtures;
// This is a pointer, not an array: sizeof gives the size of a pointer, not the length of the path,
// and == compares addresses. Make a std::string of it to compare or measure the text.
extern const char* const cfg_dir;
extern const char* const dot_grid_reference;
extern const char* const ec_plugin;
extern const char* const ec_plugin_noentry;
extern const char* const frame_average_reference;
extern const char* const index_of_air;
extern const char* const kvl_bench_reference;
extern const char* const make_demo_app;
extern const char* const make_ramps;
extern const char* const make_scenario;
extern const char* const mask_reference;
extern const char* const masked_measure_reference;
extern const char* const measure_e2e_reference;
extern const char* const measure_reference;
extern const char* const overlay_record;
extern const char* const picture_reference;
extern const char* const read_ramp_file;
extern const char* const read_syscal_file;
extern const char* const remote_bin;
extern const char* const scan_peak_reference;
extern const char* const scenario_world_reference;
extern const char* const rqi_tables_reference;
extern const char* const read_grey_bmp;
extern const char* const scenarios;
extern const char* const script_bin;
// The answers of the reference scripts, shared by both flavours and every clone of the machine
// (support/script_cache.h).
extern const char* const script_cache;
extern const char* const sim_awm;
extern const char* const sim_awm_dir;
extern const char* const sim_awm_minimal;
extern const char* const sim_awm_no_vacuum;
extern const char* const sim_awm_version;
// The type suits execl in served_board.h, which takes plain C strings; a std::string here would
// not compile there.
extern const char* const sim_board;
extern const char* const sim_can;
extern const char* const sim_can_dir;
extern const char* const sim_regbus;
extern const char* const sim_sei;
extern const char* const sim_sei_no_set_position2;
extern const char* const sim_duvud;
extern const char* const sim_duvud_broken;
extern const char* const sim_gpib;
extern const char* const sim_live_display;
extern const char* const sim_live_display_broken;
extern const char* const sim_motion;
extern const char* const sim_motion_dir;
extern const char* const sim_pmac;
extern const char* const sim_pmac_no_configure;
extern const char* const pmac_var_map;
extern const char* const sim_spider;
extern const char* const sim_spider_no_entry;
extern const char* const source_dir;
extern const char* const tessaray_bin;
extern const char* const tools_dir;
extern const char* const vision_stub;
extern const char* const uz_peer;
}  // namespace test_path

#define TS_PROCEDURE_MODEL test_path::procedure_model
#define TS_THREE_ZONE_REFERENCE test_path::three_zone_reference
#define TS_ABSOLUTE_TESTS_REFERENCE test_path::absolute_tests_reference
#define TS_ACQUIRED_PHASE_REFERENCE test_path::acquired_phase_reference
#define TS_AIR_WAVELENGTH test_path::air_wavelength
#define TS_FTP_SURFACES_REFERENCE test_path::ftp_surfaces_reference
#define TS_STL_SURFACE_REFERENCE test_path::stl_surface_reference
#define TS_FTP_TWO_SIDED_REFERENCE test_path::ftp_two_sided_reference
#define TS_BUILD_DIR test_path::build_dir
#define TS_BUNDLED_CFG test_path::bundled_cfg
#define TS_CAMERA_FIXTURES test_path::camera_fixtures
// The compiler sees only a name here, not the text, so the path cannot be used in a static_assert,
// a constexpr value or an #if; checks on it have to run in the test.
#define TS_CFG_DIR test_path::cfg_dir
#define TS_DOT_GRID_REFERENCE test_path::dot_grid_reference
#define TS_EC_PLUGIN test_path::ec_plugin
#define TS_EC_PLUGIN_NOENTRY test_path::ec_plugin_noentry
#define TS_FRAME_AVERAGE_REFERENCE test_path::frame_average_reference
#define TS_INDEX_OF_AIR test_path::index_of_air
#define TS_KVL_BENCH_REFERENCE test_path::kvl_bench_reference
#define TS_MAKE_DEMO_APP test_path::make_demo_app
#define TS_MAKE_RAMPS test_path::make_ramps
#define TS_MAKE_SCENARIO test_path::make_scenario
#define TS_MASK_REFERENCE test_path::mask_reference
#define TS_MASKED_MEASURE_REFERENCE test_path::masked_measure_reference
#define TS_MEASURE_E2E_REFERENCE test_path::measure_e2e_reference
#define TS_MEASURE_REFERENCE test_path::measure_reference
#define TS_OVERLAY_RECORD test_path::overlay_record
#define TS_PICTURE_REFERENCE test_path::picture_reference
#define TS_READ_RAMP_FILE test_path::read_ramp_file
#define TS_READ_SYSCAL_FILE test_path::read_syscal_file
#define TS_REMOTE_BIN test_path::remote_bin
#define TS_SCAN_PEAK_REFERENCE test_path::scan_peak_reference
#define TS_SCENARIO_WORLD_REFERENCE test_path::scenario_world_reference
#define TS_RQI_TABLES_REFERENCE test_path::rqi_tables_reference
#define TS_READ_GREY_BMP test_path::read_grey_bmp
#define TS_SCENARIOS test_path::scenarios
#define TS_SCRIPT_BIN test_path::script_bin
#define TS_SIM_AWM test_path::sim_awm
#define TS_SIM_AWM_DIR test_path::sim_awm_dir
#define TS_SIM_AWM_MINIMAL test_path::sim_awm_minimal
#define TS_SIM_AWM_NO_VACUUM test_path::sim_awm_no_vacuum
#define TS_SIM_AWM_VERSION test_path::sim_awm_version
// In ServedBoard, execl(TS_SIM_BOARD, ...) becomes execl(test_path::sim_board, ...), so the path
// is read when the child runs that line and is not part of the object code of the test.
#define TS_SIM_BOARD test_path::sim_board
#define TS_SIM_CAN test_path::sim_can
#define TS_SIM_CAN_DIR test_path::sim_can_dir
#define TS_SIM_REGBUS test_path::sim_regbus
#define TS_SIM_SEI test_path::sim_sei
#define TS_SIM_SEI_NO_SET_POSITION2 test_path::sim_sei_no_set_position2
#define TS_SIM_DUVUD test_path::sim_duvud
#define TS_SIM_DUVUD_BROKEN test_path::sim_duvud_broken
#define TS_SIM_GPIB test_path::sim_gpib
#define TS_SIM_LIVE_DISPLAY test_path::sim_live_display
#define TS_SIM_LIVE_DISPLAY_BROKEN test_path::sim_live_display_broken
#define TS_SIM_MOTION test_path::sim_motion
#define TS_SIM_MOTION_DIR test_path::sim_motion_dir
#define TS_SIM_PMAC test_path::sim_pmac
#define TS_SIM_PMAC_NO_CONFIGURE test_path::sim_pmac_no_configure
#define TS_PMAC_VAR_MAP test_path::pmac_var_map
// Macros match whole names only: TS_SIM_SPIDER_NO_ENTRY is untouched by this line and gets its own
// expansion from the next one, so names that begin alike may stand in any order.
#define TS_SIM_SPIDER test_path::sim_spider
#define TS_SIM_SPIDER_NO_ENTRY test_path::sim_spider_no_entry
#define TS_SOURCE_DIR test_path::source_dir
#define TS_TESSARAY_BIN test_path::tessaray_bin
#define TS_TOOLS_DIR test_path::tools_dir
#define TS_VISION_STUB test_path::vision_stub
#define TS_UZ_PEER test_path::uz_peer
