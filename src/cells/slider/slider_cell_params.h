// What the slider cells share in making and reading their parameters.
#pragma once
#include <cstdint>
#include <vector>

#include "model/cells/param_cell.h"
#include "runtime/value.h"

class DataCell;
class DataSet;
class NumPC;
class SelPC;

// The region copies take the pixels of every bit of a region's code.
inline constexpr int kAllBits = 2;

// Slider types with a centre rail (pad) besides the left and right ones.
bool slider_three_rail(int32_t type);

struct datamat;

// "Crown 2" of the centre rail's map: a cylinder fit over the window of its valid data, flipped
// into world y orientation (flip extent `extent`), turned by `angle` when deskewing; the length
// is the nominal one in pixels (metres over `res`) when set, else that window's height. Answers
// the library's error; `crown` is written only on success.
[[nodiscard]] int slider_crown_2(const datamat* rail, int extent, bool deskew, double angle, double nomLength,
                                 double res, double* crown);

// Lengths entered in metres become whole pixels, rounded half away from zero.
int32_t slider_pixels(double metres, double res);
// The cell hears the parameter and lists it; attributes are read-only twins, listed.
void slider_param(DataSet* cell, std::vector<ParamCell*>& list, ParamCell* p);
void slider_attrib(DataSet* cell, std::vector<ParamCell*>& list, ParamCell* p);
// A length in metres shown through the linear converter; a parameter's at least 0, an
// attribute's whatever the run used.
NumPC* slider_length(const char* ident, const char* label, rt::Object* linear, double value, bool atLeastZero = true);
// "Edge Dimension (%):" 0 to 50, three wide, no decimals.
NumPC* slider_edge_dimension(const char* ident, double value);
// A left/right rail choice, not a drop-down.
SelPC* slider_rail_choice(const char* ident, const char* label);
// Whether a "changed" notice comes from one of the cell's parameters.
bool slider_param_changed(const std::vector<ParamCell*>& params, const rt::Object* sender, rt::Sel aspect);
// The cell stops hearing its parameters and forgets its lists.
void slider_forget_params(rt::Object* cell, std::vector<ParamCell*>& params, std::vector<ParamCell*>& attribs);
// What a cell asks of its source or application by name; nil, 0 when it does not answer.
rt::Value slider_ask(rt::Object* o, rt::Sel op);
int64_t slider_ask_int(rt::Object* o, rt::Sel op);
double slider_ask_double(rt::Object* o, rt::Sel op);
// The cell's source once asked for its data, when that is valid and the application has a
// lateral resolution (without one no length can be had); else nil, nothing to report.
rt::Object* slider_ready_source(DataCell* cell);
// A message number takes precedence over a library error; either stops the update pass.
void slider_report(rt::Object* model, int32_t message, int err);
double slider_number(const ParamCell* p);
int32_t slider_key(const ParamCell* p);
// A switch parameter's state; 0 without the parameter.
int32_t slider_state(const ParamCell* p);
