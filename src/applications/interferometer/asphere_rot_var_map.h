// The asphere's rotationally variant map: a height map the user loads from a data file of its own,
// shown beside the application's data with its peak/valley, size, rms, point count and five map
// plots. Its heights go through the loaded file's own phase context (scale factor, wavelength,
// phase resolution, obliquity) and lateral resolution, never the application's; the application's
// measurements, loads and analyses pass it by.
#pragma once
#include <cstdint>

#include "cells/map_cell.h"
#include "files/data_file/data_file_header.h"

class ActPC;
class NumPC;
class StrPC;

class AsphereRotVarMatDC : public MatDC {
  TS_OBJECT(AsphereRotVarMatDC)
 public:
  AsphereRotVarMatDC() = default;
  explicit AsphereRotVarMatDC(rt::ArchiveInit a) : MatDC(a) {}
  ~AsphereRotVarMatDC() override;
  // "masterModel:"
  static AsphereRotVarMatDC* masterModelNew(const rt::Class* cls, rt::Object* model);

  const rt::Class* configClass() override;
  DataCell* process() override;
  AsphereRotVarMatDC* userLoadData();
  // nil, or a new text of the user message.
  rt::CharString* loadDataFrom(const char* path) override;
  AsphereRotVarMatDC* userReset();
  DataCell* reset(int32_t flags) override;
  AsphereRotVarMatDC* userCloseWindow();
  DataCell* clear() override;
  void terminate() override;

  // The phase context of the height converter: the loaded header's, 0 without one.
  double intfScaleFactor() const { return header_ ? header_->intf_scale_factor : 0; }
  double wavelengthIn() const { return header_ ? header_->wavelength_in : 0; }
  int32_t quorPhaseRes() const { return header_ ? header_->phase_res : 0; }
  double obliquityFactor() const { return header_ ? header_->obliquity_factor : 0; }
  uint32_t worldCoordExtent() const;
  int32_t loaded() const { return loaded_; }
  rt::Object* heightConverter() const { return height_; }

 private:
  void freeHeader();
  int32_t loaded_ = 0;
  dfAttr* header_ = nullptr;
  rt::Object* linear_ = nullptr;
  rt::Object* lateral_ = nullptr;
  rt::Object* height_ = nullptr;
  NumPC* cameraRes_ = nullptr;
  StrPC* dataFile_ = nullptr;
  ActPC* close_ = nullptr;
};
