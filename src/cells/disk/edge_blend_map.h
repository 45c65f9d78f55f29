// The edge blend map: the connected height map of a part's edge restricted to the default mask,
// trimmed and levelled, with the depth, radius and length of the blends along the edge.
#pragma once
#include <cstdint>

#include "analysis/edge_blend.h"
#include "cells/map_cell.h"
#include "core/records.h"

class EdgeMatDC : public MatDC {
  TS_OBJECT(EdgeMatDC)
 public:
  EdgeMatDC() = default;
  explicit EdgeMatDC(rt::ArchiveInit a) : MatDC(a) {}
  // A copy keeps the map and results; the linear-units converter stays the original's.
  EdgeMatDC(const EdgeMatDC& o) : MatDC(o), height_(o.height_), window_(o.window_), blend_(o.blend_) {}
  EdgeMatDC& operator=(const EdgeMatDC&) = delete;
  static EdgeMatDC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                          rt::Object* height);
  DataCell* process() override;
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent() const;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;
  void* windowInfoPtr() { return &window_; }
  rt::Object* linearUnitsConverter() const { return linear_; }
  const edgeBlendInfo& blends() const { return blend_; }

  void* minBlendDepthPtr() { return &blend_.min_blend_depth; }
  void* maxBlendDepthPtr() { return &blend_.max_blend_depth; }
  void* avgBlendDepthPtr() { return &blend_.avg_blend_depth; }
  void* minBlendRadiusPtr() { return &blend_.min_blend_radius; }
  void* maxBlendRadiusPtr() { return &blend_.max_blend_radius; }
  void* avgBlendRadiusPtr() { return &blend_.avg_blend_radius; }
  void* stdDevBlendDepthPtr() { return &blend_.sdev_blend_depth; }
  void* coefVarBlendDepthPtr() { return &blend_.cv_blend_depth; }
  void* minBlendLengthPtr() { return &blend_.min_blend_length; }
  void* maxBlendLengthPtr() { return &blend_.max_blend_length; }
  void* avgBlendLengthPtr() { return &blend_.avg_blend_length; }
  void* stdDevBlendLengthPtr() { return &blend_.sdev_blend_length; }
  void* coefVarBlendLengthPtr() { return &blend_.cv_blend_length; }
  void* blendsMeasuredPtr() { return &blend_.blends_measured; }
  void* blendsUsedPtr() { return &blend_.blends_used; }

 private:
  // 0, a message number (negated) or a library error number.
  int prepare(const datamat* in);

  rt::Object* height_ = nullptr;
  rt::Object* linear_ = nullptr;
  windowInfo window_{};
  edgeBlendInfo blend_{};
};
