// The data cells that keep a mask editor of their own (the multi-test map, the film maps): loading
// the masks file they name into it, and opening it.
#pragma once

#include "runtime/selector.h"
#include "runtime/value.h"

class DataCell;
namespace rt {
class CharString;
class Object;
}  // namespace rt

// Loads "dir/file" into the editor ("loadMasksFrom:"): nil, or a new text that the caller frees (no
// editor, a missing name or directory, or the editor's refusal under the path it tried). Stored
// names may carry '\' or '/'; the path is joined with '/'.
rt::CharString* load_masks_file(rt::Object* editor, const char* file, const char* dir);
// The same from the directory a directory cell (DirNamePC) names; any other cell, or none, names
// no directory.
rt::CharString* load_masks_file_in(rt::Object* editor, const char* file, rt::Object* dirCell);

// Brings the cell's editor to the front when it is shown; otherwise prepares it and tells the
// cell's views ("openMaskEditor") to open its window. Nothing without an editor.
void open_own_mask_editor(DataCell* cell, rt::Object* editor);

// The cell's own editor takes the cell for its master model, and what it asks of it is the
// application's: the application's answer to op, nil without one.
rt::Value ask_master_model(DataCell* cell, rt::Sel op);

// Those questions by name, for a class that defines
//   template <rt::FixedString S> rt::Value forwarded() { return ask_master_model(this, rt::sel<S>); }
//   rt::Object* noVideoMonitor() { return nullptr; }
// (the cell offers the video monitor neither a context nor masks).
#define TS_OWN_EDITOR_CLIENT_OPS                                                                                 \
  TS_OP("masterLateralUnitSystemPC", forwarded<"masterLateralUnitSystemPC">),                                    \
      TS_OP("masterAngleUnitSystemPC", forwarded<"masterAngleUnitSystemPC">),                                    \
      TS_OP("fringeDataCell", forwarded<"fringeDataCell">), TS_OP("phaseDataCell", forwarded<"phaseDataCell">),  \
      TS_OP("intensDataCell", forwarded<"intensDataCell">), TS_OP("cameraContext", forwarded<"cameraContext">),  \
      TS_OP("zoomMag", forwarded<"zoomMag">), TS_OP("instrLateralRes", forwarded<"instrLateralRes">),            \
      TS_OP("dataLateralRes", forwarded<"dataLateralRes">), TS_OP("cameraParamsPtr", forwarded<"cameraParamsPtr">), \
      TS_OP("assumeControlOfInstrHardware", forwarded<"assumeControlOfInstrHardware">),                          \
      TS_OP("fileManager", forwarded<"fileManager">), TS_OP("videoMonitorContext", noVideoMonitor),              \
      TS_OP("videoMonitorMasks", noVideoMonitor)
