// A borderless layer that shows the picture of a .bmp file centred in it. The bitmap window and
// the icon views make one from a file name and give it a new name when their configuration
// changes; a file that cannot be loaded shows a small picture naming the file instead. It can
// also pop up over the screen at a point and put the screen back when it closes.
#pragma once
#include "toolkit/controls/menu_layer.h"

namespace rt {
class CharString;
}
class BitMap;

class BitMapLayer : public BorderLayer {
  TS_OBJECT(BitMapLayer)
 public:
  BitMapLayer() = default;
  explicit BitMapLayer(rt::ArchiveInit a) : BorderLayer(a) {}

  static BitMapLayer* create(const rt::Class* cls);
  static BitMapLayer* fromBMPFile(const rt::Class* cls, const char* path);

  BitMapLayer* initialize() override;
  BitMapLayer* assignBMPFileSTR(const char* path);
  BitMapLayer* assignBMPFile(rt::CharString* s);
  const char* BMPFileSTR() const;
  rt::CharString* BMPFile() const { return BMPFile_; }
  BitMap* bitmap() const { return bitmap_; }
  PT defaultExtent() const override;
  using BorderLayer::extent;
  Quad* extent(PT e) override;
  BitMapLayer* format();
  Layer* displayLayer() override;
  BitMapLayer* displayAtSizeRuleClipByOnOffsetBy(PT at, PT size, int32_t rule, Quad* clip, DispMedium* on,
                                                 PT offset) override;
  int asIncludeFile(const char* name);
  // "Unable to load bitmap file: " over the file name, in a new picture.
  BitMap* errorBitmap();
  BitMapLayer* openAt(PT p);
  BitMapLayer* closeUp();
  void terminate() override;

 private:
  BitMap* bitmap_ = nullptr;
  rt::CharString* BMPFile_ = nullptr;
  rt::Object* savedBackground_ = nullptr;  // kept for the archive layout; the layer saves through Layer
};
