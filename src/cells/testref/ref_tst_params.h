// The parameter cells of the test/reference data set: the surface removal, the filter group, the
// trim and fill settings, the segmentation group with its histogram and per-area groups, and the
// script group; and the snapshot of them that one processing run reads.
#pragma once
#include <cstdint>
#include <vector>

#include "cells/testref/area_segmentation.h"

class BoolPC;
class DataSet;
class MnuPC;
class NumPC;
class ParamCell;
class SelPC;
class StrPC;
namespace rt {
class CharString;
class Object;
}  // namespace rt

// Index of an area's cells: R, then T1..T5.
enum : int32_t { RT_AREA_REF = 0, RT_AREA_T1 = 1, RT_AREAS = 6 };

struct RefTstAreaCells {
  NumPC* maskLo = nullptr;
  NumPC* maskHi = nullptr;
  SelPC* fill = nullptr;
  NumPC* minArea = nullptr;
  NumPC* maxArea = nullptr;
  NumPC* peak = nullptr;
  NumPC* sigmaClip = nullptr;
  SelPC* surface = nullptr;
  NumPC* trim = nullptr;
  StrPC* dataFile = nullptr;  // T2..T5 only
  StrPC* masksFile = nullptr;
  StrPC* masksDir = nullptr;
};

struct RefTstCells {
  ParamCell* removeType = nullptr;
  BoolPC* removeMode = nullptr;
  SelPC* filter = nullptr;
  SelPC* filterType = nullptr;
  BoolPC* filterTrim = nullptr;
  SelPC* filterSize = nullptr;
  SelPC* windowType = nullptr;
  SelPC* windowShape = nullptr;
  NumPC* cutoffFreq = nullptr;
  NumPC* cutoffWave = nullptr;
  NumPC* hiCutoffFreq = nullptr;
  NumPC* hiCutoffWave = nullptr;
  NumPC* splineTension = nullptr;
  NumPC* splineBeaton = nullptr;
  NumPC* splineFill = nullptr;
  SelPC* filterCutoff = nullptr;
  NumPC* trimCount = nullptr;
  SelPC* trimMode = nullptr;
  SelPC* dataFill = nullptr;
  NumPC* dataFillMax = nullptr;
  NumPC* nomStepHeight = nullptr;
  SelPC* segMode = nullptr;
  NumPC* minAreaSize = nullptr;
  SelPC* histogramData = nullptr;
  NumPC* expectedPeaks = nullptr;
  SelPC* histogramWindow = nullptr;
  NumPC* minPeakSeparation = nullptr;
  NumPC* minIntensityPeakSeparation = nullptr;
  NumPC* histogramBins = nullptr;
  SelPC* histogramRemove = nullptr;
  NumPC* histogramThreshold = nullptr;
  NumPC* minPeakArea = nullptr;
  RefTstAreaCells area[RT_AREAS];
  BoolPC* autoRunScript = nullptr;
  SelPC* scriptRecursion = nullptr;
  StrPC* scriptFile = nullptr;
  // Every value cell, for the dependents' registration and release (as attributes: every leaf).
  std::vector<ParamCell*> leaves;
};

// Builds the parameter tree into the data set, in menu order, the data set a dependent of every
// value cell. The removal cell is a bit-set surface cell for the interferometer family and a
// selection otherwise; the linear converter serves every length, the application's
// spatial-frequency converter the two frequencies.
// The volume result group, when given, adds its own parameter group after "P_DATA_FILL_MAX".
void ref_tst_build_params(DataSet* ds, rt::Object* model, rt::Object* linear, RefTstCells* c,
                          rt::Object* volume = nullptr);

// Builds the attribute tree into the data set: read-only cells that record what a run used.
void ref_tst_build_attribs(DataSet* ds, rt::Object* model, rt::Object* linear, RefTstCells* attribs);
// The attribute update after a successful run: the settings the run read (whole numbers as it
// used them), the bins of its histogram, the level bands its segmentation used (kept where it used
// none) and the masks files and directories.
void ref_tst_record(const RefTstCells& params, const RefTstCells& attribs, const SegAreaParams& run,
                    const SegAreas& areas, rt::Object* heightConverter);

// The values one division reads. Lengths are turned into height counts through the converter
// (truncated); a T2..T5 peak number without a value leaves the area unused.
SegAreaParams ref_tst_snapshot(const RefTstCells& c, rt::Object* heightConverter);

// The file manager's default name of a script file.
const char* script_file_default();

// The automatic script of a data set after a successful analysis, when its switch is on: nil, or
// the text to show (the script's failure, or the refusal of an analysis the script started again
// while recursion is not allowed). *running guards the run; only the run that set it clears it.
rt::CharString* run_auto_script(DataSet* ds, const BoolPC* on, const SelPC* recursion, const StrPC* file,
                                int32_t* running);
