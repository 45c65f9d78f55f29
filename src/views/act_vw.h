// The button item's view: a picture from a .bmp file over the configuration's label, either or
// both, in a layer group drawn raised; held down it looks pressed while the pointer is over it,
// and released over it it actuates its cell. The action may close the window or the application,
// so after it the view touches nothing of itself, and releases asked for meanwhile wait until the
// press is over.
#pragma once
#include "views/item_vw.h"

class BitMapLayer;
class LayerGroup;
class StringLayer;
namespace rt {
class CharString;
}

class ActVw : public ItemVw {
  TS_OBJECT(ActVw)
 public:
  ActVw() = default;
  explicit ActVw(rt::ArchiveInit a) : ItemVw(a) {}
  static ActVw* createViewOf(const rt::Class* cls, ItemVwCfg* config, Layer* masterView);
  const char* defaultItemTypeSTR() override { return "Button"; }
  // The needed size: label only its outside extent, bitmap only its extent, both the larger width
  // plus 10 by the heights plus 20. A stored extent larger in both directions stays; otherwise
  // the needed size is stored in the configuration.
  PT defaultExtent() const override;
  // A group over the item's inside that lays out the bitmap, then the label.
  LayerGroup* defaultLayerGroup();
  // The picture of the configuration's bitmap name, or nil without one.
  BitMapLayer* defaultBitmapLayer();
  // The configuration's label, nil when it is empty.
  StringLayer* defaultLabelLayer() override;
  LayerGroup* layerGroup() const { return group_; }
  BitMapLayer* bitmapLayer() const { return bitmapLayer_; }
  // The configuration's bitmap name ("" without one) and its setter.
  const char* bitmapSTR() const;
  ActVw* bitmapSTR(const char* name);
  // "File ...": a file chosen or typed becomes the bitmap name; an empty answer changes nothing.
  ActVw* bitmapFromUser();
  // "Delete ...": asks, and on Yes the button has no bitmap.
  ActVw* deleteBitmapFromUser();
  ActVw* updateBitmap();
  int leftButtonDown() override;
  // "Button": Move, Name, Font, Bitmap (File ..., and Delete ... while there is a picture),
  // Border ..., Resize and Delete ... (Font, Bitmap, Border and Resize not in character-grid
  // mode), after the kind's own first entries.
  Menu1* menu() override;
  // Report text, a new text the caller frees: format 1 the label quoted and a comma, 2 quoted and
  // a tab, any other the label as shown; empty without a label layer.
  rt::CharString* asText(int32_t format);
  // The rubber-band sizing; the configuration keeps the new extent.
  ActVw* mySizeFromUser();
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

 protected:
  ActVw* updateLabel();
  // A label layer showing text (light grey when the configuration is read-only), in the group.
  ActVw* makeLabelLayer(const char* text);
  // The group and the item take the needed size.
  ActVw* fitToContents();
  // The kind's entries before the common ones.
  virtual void firstMenuEntries(Menu1*) {}

  LayerGroup* group_ = nullptr;
  BitMapLayer* bitmapLayer_ = nullptr;
};
