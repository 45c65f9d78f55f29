// The data cells that keep a mask editor of their own (the multi-test map, the film maps): loading
// the masks file they name into it, and opening it.
#pragma once

class DataCell;
namespace rt {
class CharString;
class Object;
}  // namespace rt

// Loads "dir/file" into the editor ("loadMasksFrom:"): nil, or a new text that the caller frees (no
// editor, a missing name or directory, or the editor's refusal under the path it tried). Stored
// names may carry '\' or '/'; the path is joined with '/'.
rt::CharString* load_masks_file(rt::Object* editor, const char* file, const char* dir);

// Brings the cell's editor to the front when it is shown; otherwise prepares it and tells the
// cell's views ("openMaskEditor") to open its window. Nothing without an editor.
void open_own_mask_editor(DataCell* cell, rt::Object* editor);
