// A texture angle map: the height map behind a spectrum map filtered down to one texture
// direction (the spectrum kept only in that direction's angular band and its opposite), with its
// peak/valley results, the direction's angle, a filled plot and a button that saves the map.
#pragma once
#include <cstdint>

#include "cells/map_cell.h"
#include "core/records.h"
#include "units/no_value.h"

class ActPC;
class NumPC;
class PvDC;

class TextureAngleDC : public MatDC {
  TS_OBJECT(TextureAngleDC)
 public:
  TextureAngleDC();
  explicit TextureAngleDC(rt::ArchiveInit a);
  ~TextureAngleDC() override;
  // "client:select:": slot 1 .. 6 (5 the direction near 0 degrees, 6 the one near 90).
  static TextureAngleDC* clientSelect(const rt::Class* cls, rt::Object* client, int32_t slot);

  DataCell* process() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent() const;
  // The "Save Data" action: the file dialog for "texture.dat", or message 794 without data.
  TextureAngleDC* saveTextureData();
  // "saveDataTo:": nil, or the text of the message for what went wrong.
  rt::CharString* saveTextureTo(const char* path);
  void terminate() override;

  datamat* srcMatPtr() { return &filtered_; }
  void* srcMatRecord() { return &filtered_; }
  int32_t srcDataValid() const { return filteredValid_; }
  peakvalInfo* srcPvInfoPtr() { return &filteredPv_; }
  void* srcPvInfoRecord() { return &filteredPv_; }
  DataCell* srcPvDC() const { return pvGroup_; }
  int32_t slot() const { return slot_; }
  double directionAngle() const { return directionAngle_; }
  NumPC* minAngleParam() const { return minAngle_; }

 private:
  ActPC* save_ = nullptr;
  NumPC* minAngle_ = nullptr;
  NumPC* maxAngle_ = nullptr;
  NumPC* minAngleA_ = nullptr;
  NumPC* maxAngleA_ = nullptr;
  // What D_TEXTURE_DIR_ANGLE shows: the slot's texture angle, no value without a direction.
  double directionAngle_ = kNoValue;
  rt::Object* lateral_ = nullptr;
  rt::Object* angle_ = nullptr;
  rt::Object* height_ = nullptr;
  rt::Object* linear_ = nullptr;
  rt::Object* client_ = nullptr;
  DataCell* pvGroup_ = nullptr;
  int32_t slot_ = 1;
  int32_t filteredValid_ = 0;
  datamat filtered_{};
  peakvalInfo filteredPv_{};
  rt::Object* fileManager_ = nullptr;
};
