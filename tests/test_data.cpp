// The one file compiled with the paths (see test_data.h). It does not include that header: the
// build defines the paths under the names the header gives to the variables below.

const char* ts_test_data_dir() { return TS_TEST_DATA_DIR; }

namespace test_path {
// A const variable at namespace scope is private to its file unless it is declared extern, and no
// earlier declaration is visible here, so the word has to stand on the definition itself. Without
// it this file still compiles, but the tests that use the name fail to link.
extern const char* const procedure_model = TS_PROCEDURE_MODEL;
extern const char* const absolute_tests_reference = TS_ABSOLUTE_TESTS_REFERENCE;
extern const char* const acquired_phase_reference = TS_ACQUIRED_PHASE_REFERENCE;
extern const char* const air_wavelength = TS_AIR_WAVELENGTH;
extern const char* const ftp_surfaces_reference = TS_FTP_SURFACES_REFERENCE;
extern const char* const stl_surface_reference = TS_STL_SURFACE_REFERENCE;
extern const char* const build_dir = TS_BUILD_DIR;
extern const char* const bundled_cfg = TS_BUNDLED_CFG;
extern const char* const camera_fixtures = TS_CAMERA_FIXTURES;
// A string literal is a constant initialiser, so the pointer is set before any dynamic
// initialisation; a static object in another source may read it in its constructor whatever the
// link order.
extern const char* const cfg_dir = TS_CFG_DIR;
extern const char* const dot_grid_reference = TS_DOT_GRID_REFERENCE;
extern const char* const ec_plugin = TS_EC_PLUGIN;
extern const char* const ec_plugin_noentry = TS_EC_PLUGIN_NOENTRY;
extern const char* const frame_average_reference = TS_FRAME_AVERAGE_REFERENCE;
extern const char* const index_of_air = TS_INDEX_OF_AIR;
extern const char* const make_demo_app = TS_MAKE_DEMO_APP;
extern const char* const make_ramps = TS_MAKE_RAMPS;
extern const char* const make_scenario = TS_MAKE_SCENARIO;
extern const char* const mask_reference = TS_MASK_REFERENCE;
extern const char* const masked_measure_reference = TS_MASKED_MEASURE_REFERENCE;
extern const char* const measure_e2e_reference = TS_MEASURE_E2E_REFERENCE;
extern const char* const measure_reference = TS_MEASURE_REFERENCE;
extern const char* const overlay_record = TS_OVERLAY_RECORD;
extern const char* const picture_reference = TS_PICTURE_REFERENCE;
// The build has to define the macro even when no test uses the path: an undefined one is an
// unknown identifier and stops the whole file from compiling.
extern const char* const read_ramp_file = TS_READ_RAMP_FILE;
extern const char* const read_syscal_file = TS_READ_SYSCAL_FILE;
extern const char* const remote_bin = TS_REMOTE_BIN;
extern const char* const scan_peak_reference = TS_SCAN_PEAK_REFERENCE;
extern const char* const scenario_world_reference = TS_SCENARIO_WORLD_REFERENCE;
extern const char* const rqi_tables_reference = TS_RQI_TABLES_REFERENCE;
extern const char* const read_grey_bmp = TS_READ_GREY_BMP;
extern const char* const scenarios = TS_SCENARIOS;
extern const char* const script_bin = TS_SCRIPT_BIN;
extern const char* const script_cache = TS_SCRIPT_CACHE;
extern const char* const sim_awm = TS_SIM_AWM;
extern const char* const sim_awm_dir = TS_SIM_AWM_DIR;
extern const char* const sim_awm_minimal = TS_SIM_AWM_MINIMAL;
extern const char* const sim_awm_no_vacuum = TS_SIM_AWM_NO_VACUUM;
extern const char* const sim_awm_version = TS_SIM_AWM_VERSION;
// ServedBoard gives this to execl, which does not search PATH, so it has to name the executable
// itself. If the exec fails, the child exits with 127 and port() stays empty.
extern const char* const sim_board = TS_SIM_BOARD;
extern const char* const sim_can = TS_SIM_CAN;
extern const char* const sim_can_dir = TS_SIM_CAN_DIR;
extern const char* const sim_regbus = TS_SIM_REGBUS;
extern const char* const sim_sei = TS_SIM_SEI;
extern const char* const sim_sei_no_set_position2 = TS_SIM_SEI_NO_SET_POSITION2;
extern const char* const sim_duvud = TS_SIM_DUVUD;
extern const char* const sim_duvud_broken = TS_SIM_DUVUD_BROKEN;
extern const char* const sim_gpib = TS_SIM_GPIB;
extern const char* const sim_live_display = TS_SIM_LIVE_DISPLAY;
extern const char* const sim_live_display_broken = TS_SIM_LIVE_DISPLAY_BROKEN;
extern const char* const sim_motion = TS_SIM_MOTION;
extern const char* const sim_motion_dir = TS_SIM_MOTION_DIR;
extern const char* const sim_pmac = TS_SIM_PMAC;
extern const char* const sim_pmac_no_configure = TS_SIM_PMAC_NO_CONFIGURE;
extern const char* const pmac_var_map = TS_PMAC_VAR_MAP;
// sim_spider_last_counts() opens this with RTLD_NOLOAD, so it has to be the very file the program
// loaded; a second copy elsewhere counts as not loaded and gives -1.
extern const char* const sim_spider = TS_SIM_SPIDER;
extern const char* const sim_spider_no_entry = TS_SIM_SPIDER_NO_ENTRY;
extern const char* const source_dir = TS_SOURCE_DIR;
extern const char* const tessaray_bin = TS_TESSARAY_BIN;
extern const char* const tools_dir = TS_TOOLS_DIR;
// The compiler does not compare these lines with the header: a misspelt name shows only at link
// time, and a changed type may not show at all.
extern const char* const uz_peer = TS_UZ_PEER;
}  // namespace test_path
