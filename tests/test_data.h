// Where the committed test data lives. The path is compiled into one small file of the test
// support library only, so that the test sources themselves compile alike in every clone of
// the project (and a second clone's build is served from the compiler cache).
#pragma once

const char* ts_test_data_dir();

#define TS_TEST_DATA ts_test_data_dir()
