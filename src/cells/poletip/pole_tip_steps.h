// What the two test/reference recession maps of the pole tips (the recording head's and the
// magnetoresistive head's) do alike around their own runs: the records they clear, the check of
// the source before a run, the report after it, the test plane and curvature they end with, and
// how they stop listening. The cells keep their own geometry and steps.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "core/record_owner.h"
#include "core/records.h"
#include "core/result_records.h"
#include "runtime/object.h"

class ParamCell;

namespace pole_tip {

windowInfo win(int x, int y, int w, int h);
// The mask's storage freed, the record empty again.
void free_mask(MaskOwner& m);
// The mask record takes the window and bits and a cleared storage of its own: 0 or the library error.
int clear_mask_to(mask* m, const windowInfo& w, uint8_t bits);
// The maps' and the masks' storage freed, the records empty again.
void free_records(std::initializer_list<DataOwner*> maps, MaskOwner* masks, size_t maskCount);

// True when the application has valid data to run on (asked for first) and the lateral converter,
// when there is one, all its conversions.
bool source_ready(rt::Object* model, rt::Object* lateral);
// After a run: true when it failed, its message or library error then gone to the application
// (the cell stays invalid).
bool run_failed(rt::Object* model, int message, int err);
// True when the sender is the application and the aspect one of its region offsets.
bool offsets_changed(rt::Object* model, rt::Object* sender, rt::Sel aspect);
// The cell stops listening to its parameters and to the application.
void let_go(rt::Object* cell, ParamCell* const* params, size_t count, rt::Object* model);

// The reference's radius of curvature from its cylinder fit's y2 coefficient, the pixel's size
// (metres) in the height converter's quors; 0 for a flat reference.
double radius_of_curvature(rt::Object* height, double pixel, double y2);
// The data windows of the whole map and of the test map (empty where no data), the test plane
// fitted over the test map's, and both planes flipped to the camera's rows (extent's height).
// Answers the fit's error (not enough data with an empty test map).
int test_plane(const datamat* all, const datamat* test, windowInfo* allWindow, windowInfo* testWindow,
               surfInfo* testPlane, surfInfo* refPlane, uint32_t extent);

}  // namespace pole_tip
