// The button item's view: the configuration's label drawn raised; held down it looks pressed while
// the pointer is over it, and released over it it actuates its cell. The action may close the
// window or the application, so after it the view touches nothing of itself, and releases asked
// for meanwhile wait until the press is over.
#pragma once
#include "views/item_vw.h"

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
  PT defaultExtent() const override;
  int leftButtonDown() override;
  // "Button": Move, Name, Font, Border ..., Resize and Delete ... (Font, Border and Resize not in
  // character-grid mode), after the kind's own first entries.
  Menu1* menu() override;
  // Report text, a new text the caller frees: format 1 the label quoted and a comma, 2 quoted and
  // a tab, any other the label as shown; empty without a label layer.
  rt::CharString* asText(int32_t format);
  // The rubber-band sizing; the configuration keeps the new extent.
  ActVw* mySizeFromUser();
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

 protected:
  // Follows the held left button: pressed while the pointer is over the item, raised when not.
  // True when it came up over the item (still drawn pressed); released outside, the item is
  // raised again and the answer is false.
  bool trackPress();
  ActVw* updateLabel();
  // A label layer showing text (light grey when the configuration is read-only), on the item.
  ActVw* makeLabelLayer(const char* text);
  // The kind's entries before the common ones.
  virtual void firstMenuEntries(Menu1*) {}
};
