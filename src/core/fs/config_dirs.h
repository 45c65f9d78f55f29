// Where the program finds its installation, configuration, ramp and system-characterisation
// files, the search for configuration files (the current directory first, then the configuration
// directory), the initialisation file "Tessaray.ini" and the reading of one of its values.
#pragma once
#include <cstddef>
#include <string>

constexpr size_t kIniPathBytes = 260;  // the initialisation file's path with its zero
extern const char* const kTessarayIniName;

// Each directory is computed on its first call and kept (null when it cannot be known):
// installation: TB_INSTALL_DIR, else the executable's directory, without its last component too
// when what remains is longer than 3 characters (an executable in a bin directory gives that
// directory's parent); binaries: installation + "/bin" when that is a directory, else the
// installation; configuration: TB_CONFIG_DIR, else installation + "/cfg" when that is a
// directory, else the installation; ramps and system characterisation: TB_RAMPS_DIR and
// TB_SYSCHAR_DIR, else configuration + "/ramps" and "/syschar", created when missing.
const char* tb_get_install_dir();
const char* tb_get_bin_dir();
const char* tb_get_config_dir();
const char* tb_get_ramps_dir();
const char* tb_get_syschar_dir();
// Diagnostic files asked for by the debug settings: TB_LOG_DIR, else configuration + "/log",
// created when missing.
const char* tb_get_log_dir();
// Forgets the kept directories, so that the next calls compute them again from the environment.
void tb_reset_config_dirs();

// The current directory in a per-thread buffer (empty when it cannot be read).
const char* u_getcwd();

// The computer's name followed by "." and the digit, in a per-thread buffer; the names of the
// system calibration files are built from it.
const char* tb_get_host_suffix_name(int digit);

// Finds a configuration file: a name beginning with "/", "\", "./" or ".\" is tried as it is,
// any other first in the current directory and then in the configuration directory. 0 and *path
// set to a text kept until the next call; ERR_CANT_READ_FILE when no regular file is found,
// ERR_CANT_OPEN_FILE when the configuration directory is unknown, ERR_NO_MEM, or
// ERR_INVALID_PARAM for a null or empty name.
[[nodiscard]] int tb_find_config_file(const char* name, const char** path);

// Why tb_find_config_file finds no file of that name: true, with the path and the reason ("a
// FIFO, not a regular file"), when one of the places it looks holds the name but no regular file
// there (the first such place); false when the name is simply missing.
bool tb_config_file_refusal(const char* name, std::string* path, std::string* why);

// Finds "Tessaray.ini": found is 1 and path (kIniPathBytes) holds it; else found is 0 and, with
// create set, an empty "./Tessaray.ini" is created in the current directory and its path given.
// 0 also when not found and not created; ERR_CANT_READ_FILE, with the reason logged, when a
// "Tessaray.ini" is there but is no regular file (a FIFO, a device, a directory: nothing is
// created then); ERR_CANT_CREATE_FILE when the creation fails and ERR_PARAM_OUT_OF_RANGE when the
// found path does not fit (path emptied in these cases).
[[nodiscard]] int tb_get_tessaray_ini_file_path(int* found, int create, char* path);

// Reads one value of an initialisation file, without surrounding blanks, tabs and line ends, into
// out (size bytes; a longer value is cut). False for a missing or empty value, with
// "Error reading value from INI file: ..." unless quiet is set.
bool u_read_ini_value(const char* file, const char* section, const char* key, int quiet, char* out,
                      size_t size);
