#include "test_data.h"

const char* ts_test_data_dir() { return TS_TEST_DATA_DIR; }
