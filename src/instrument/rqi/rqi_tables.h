// The RQI interferometer's configuration tables and selections: the mainframe, transmission
// sphere, aperture converter and accessory adapter tables (string grid files of the "rqi"
// directory under the configuration directory, each part's paraxial optics a ray-transfer matrix
// A, B, C, D), the one-line files naming the instrument's mainframe and the selected sphere and
// converter, the receptacle and focus offsets, and the system matrix of the selected parts.
// Lengths are millimetres. The tables are loaded once per process, on first use; a failed load
// is remembered and answered with ERR_RQI_CONFIG_DATA for the rest of the process.
#pragma once
#include <string>
#include <vector>

#include "core/hooks.h"
#include "instrument/rqi/rqi_config.h"

struct rqiMainframe {
  char name[32];
  double aperture;
  double a, b, c, d;
};

// An aperture converter or an accessory adapter.
struct rqiApertCvtr {
  char name[32];
  double in_aperture, out_aperture;
  double a, b, c, d;
};

// Where the lines of the tables' loading go (which file or row failed, the load's error): the log
// (tb_printf) while null. An instrument without the tables is no fault of the user's: the program
// keeps them for its diagnostics.
extern tb_printf_fn rqi_table_printf;

int rqi_load_config_data();
int rqi_load_mainframe_table_from_file(const char* path);
int rqi_load_trans_sphere_table_from_file(const char* path);
int rqi_load_apert_cvtr_table_from_file(const char* path);
int rqi_load_accy_adapt_table_from_file(const char* path);
// Forgets the tables and the remembered load, so that the next use loads again.
void rqi_forget_config_data();

int rqi_get_mainframe_name(std::string* name);
int rqi_get_trans_sphere_name(std::string* name);
int rqi_get_apert_cvtr_name(std::string* name);
int rqi_save_trans_sphere_name(const char* name);
int rqi_save_apert_cvtr_name(const char* name);
int rqi_get_receptacle_offset(double* offset);

// Names compare ignoring case and white space, a colon counting as a blank; ERR_MISSING_CONFIG_DATA
// when the name is not in its table.
int rqi_find_mainframe(const char* name, rqiMainframe* out);
int rqi_find_trans_sphere(const char* name, rqiTransSphere* out);
int rqi_find_apert_cvtr(const char* name, rqiApertCvtr* out);
// The name of the full line a sphere name belongs to (itself, or the nearest full line above an
// alias).
int rqi_get_trans_sphere_primary_name(const char* name, std::string* primary);
// The selectable spheres (the full lines) and all converters, in table order.
int rqi_get_trans_sphere_names(std::vector<std::string>* names);
int rqi_get_apert_cvtr_names(std::vector<std::string>* names);
// The system matrix of the mainframe, the converter and the sphere (null or empty names: the
// saved selections), with the adapters the combination needs.
int rqi_system_focus_info(const char* converter, const char* sphere, double abcd[4], rqiTransSphere* out);

// The first line of a one-line file, cut at its line end and unquoted.
int u_read_one_line_file(const char* path, std::string* text);
// Replaces the file's content by the text, without a line end; a text beginning or ending with
// a blank goes between double quotes.
int u_write_one_line_file(const char* text, const char* path);
