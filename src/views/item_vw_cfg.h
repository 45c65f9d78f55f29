// The configuration of an item: the saved half of a control, attribute, result or button item in a
// window. It keeps the label, the font of all the item's layers, the layout code of the kind and
// the border width (-1 for an item copied into a window that lays items on a character grid), and
// tells its view of every change with changed: and the setter's name as the aspect.
#pragma once
#include <cstdint>

#include "model/cells/config.h"
#include "runtime/str.h"

// The type description of the record, which the kinds extend.
#define TS_ITEM_VW_CFG_DESC "#SS@@@@@LLii**ii"

class ItemVwCfg : public Config {
  TS_OBJECT(ItemVwCfg)
 public:
  static constexpr const char* kDefaultFont = "Courier New(-16)";
  ItemVwCfg() = default;
  ItemVwCfg(const ItemVwCfg&) = default;

  const rt::Class* viewClass() override { return nullptr; }
  const char* labelSTR() const { return label_.text(); }
  ItemVwCfg* labelSTR(const char* text);
  const char* fontNameSTR() const { return fontName_.text(); }
  ItemVwCfg* fontNameSTR(const char* text);
  int32_t layout() const { return layout_; }
  ItemVwCfg* layout(int32_t code);
  int32_t borderWidth() const { return borderWidth_; }
  ItemVwCfg* borderWidth(int32_t width);
  // The client's read-only flag.
  virtual int32_t readOnly();

  Config* activate() override;
  Config* deactivate() override;
  // The client's changed and readOnly: reach the view.
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;

 protected:
  // A kind whose items start in another layout.
  explicit ItemVwCfg(int32_t layout) : layout_(layout) {}
  // Sets s to text (nil as empty); false, leaving s alone, when it holds that text already.
  static bool assignText(rt::Str& s, const char* text);
  // A custom control's cell ("_CUSTOM_" in its ident) belongs to its item: taken out of the cell
  // tree, and kept (with no path) when the window's clients are let go.
  bool clientIsCustom();
  void takeCustomClient();
  void keepCustomClient();

 private:
  rt::Str label_{""};
  rt::Str fontName_{kDefaultFont};
  int32_t layout_ = 0;
  int32_t borderWidth_ = 2;
};
