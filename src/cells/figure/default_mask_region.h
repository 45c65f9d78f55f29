// The mask editor's default mask as the region a map cell analyses, and automatic mask figures
// put into the editor in place of its default figures.
#pragma once
#include <cstdint>

#include "core/record_owner.h"
#include "core/records.h"
#include "runtime/object.h"
#include "runtime/ord_cltn.h"

namespace figure {

// The application's mask editor; null without one.
rt::Object* mask_editor(rt::Object* model);

// What the default mask leaves of a source map: *data and *analysis start as the source and its
// window; a mask that is not full narrows the window to its bounds, and one that is no rectangle
// either moves the source into masked with the points outside it invalidated and the window cut
// to what stays valid. A refusal is a message number (364 an empty mask, 838 a mask off the
// data), a failure a library error number.
struct MaskRegion {
  int32_t message = 0;
  int err = 0;
};
MaskRegion default_mask_region(rt::Object* editor, const datamat* in, DataOwner* masked, const datamat** data,
                               windowInfo* analysis);

// The figures (handed over) become the editor's default figures with the background excluded and
// are shown in its view; when the application shows masks on the video monitor they go there too,
// with the results and markers the monitor showed brought back.
void show_auto_mask(rt::Object* model, rt::Object* editor, rt::OrdCltn* figures);

// A class of the mask editor's family made by name with a one-argument factory; nil without it.
rt::Object* make_by_name(const char* cls, rt::Sel op, rt::Value arg);

// The camera pixel (x, y) as a point in the editor's real coordinates, the caller's to free; nil
// when the editor does not convert pixels.
rt::Object* camera_real_point(rt::Object* editor, double x, double y);

// Wraps the shape (handed over) in a figure, filled or not, and adds the figure to figures; a
// shape that no figure takes is freed, and the answer is false.
bool add_figure(rt::OrdCltn* figures, rt::Object* shape, bool filled);

}  // namespace figure
