// Two map cells fed by the camera: the local contrast of the first acquired intensity frame
// (times 1000, values below a cutoff invalid), and the camera-frame cell that grabs one frame
// from the instrument whenever its map is asked for (the application's fringe data cell).
#pragma once
#include <cstdint>

#include "cells/map_cell.h"

class NumPC;

class ImageContrMatDC : public MatDC {
  TS_OBJECT(ImageContrMatDC)
 public:
  ImageContrMatDC() = default;
  explicit ImageContrMatDC(rt::ArchiveInit a) : MatDC(a) {}
  ImageContrMatDC(const ImageContrMatDC&) = default;
  static ImageContrMatDC* masterModelNew(const rt::Class* cls, rt::Object* model);
  DataCell* process() override;
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent() const;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;
  NumPC* cutoffParam() const { return cutoff_; }

 private:
  NumPC* cutoff_ = nullptr;
  NumPC* cutoffA_ = nullptr;
};

class FrMatDC : public MatDC {
  TS_OBJECT(FrMatDC)
 public:
  FrMatDC() = default;
  explicit FrMatDC(rt::ArchiveInit a) : MatDC(a) {}
  FrMatDC(const FrMatDC&) = default;
  // Grabs a frame: the map when one was taken, else null.
  datamat* datamatPtr() override;
  using MatDC::datamatPtr;
  const rt::Class* configClass() override;
};
