// The items that show one word or line of their cell beside its label: text, selection, boolean
// and pass/fail items, and the annotation, whose text is its own. Each shows the label and the
// value in one of three layouts (label and value on a line, label above value, value alone), gives
// its report text in those layouts, and redraws the value when its cell changes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/char_string.h"
#include "views/item_vw.h"

class ValueItemVw : public ItemVw {
  TS_OBJECT(ValueItemVw)
 public:
  static constexpr int32_t kNameValue = 16, kNameOverValue = 17, kValue = 2;
  ValueItemVw() = default;
  explicit ValueItemVw(rt::ArchiveInit a) : ItemVw(a) {}
  static ValueItemVw* createViewOf(const rt::Class* cls, ItemVwCfg* config, Layer* masterView);

  // The text the value layer shows.
  virtual std::string valueSTR() { return ""; }
  StringLayer* valueLayer() const { return valueLayer_; }
  std::vector<LayoutEntry> layouts() override;
  ItemVw* doLayout() override;
  ValueItemVw* refresh();
  // The report text: 1 comma separated, 2 tab separated, else as displayed.
  std::string asText(int format);
  rt::CharString* asTextNew(int32_t format);
  // Follows the left button: the value highlighted while the pointer is inside; true when it is
  // released inside.
  bool pressedInside();
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

 protected:
  // The arrangement of label and value: kNameValue, kNameOverValue or kValue (the layout here).
  virtual int32_t arrangement();
  virtual StringLayer* defaultValueLayer();
  // Whether an aspect from the configuration redraws the value.
  virtual bool redrawsOn(rt::Sel aspect);
  // Title, "Move", "Name", the kind's entries, "Layout", "Font" and "Border ..." unless on a
  // character grid, "Delete ...".
  Menu1* standardMenu(const std::vector<Menu*>& kindEntries);
  StringLayer* valueLayer_ = nullptr;
};

class StrVw : public ValueItemVw {
  TS_OBJECT(StrVw)
 public:
  StrVw() = default;
  explicit StrVw(rt::ArchiveInit a) : ValueItemVw(a) {}
  // The value padded to the width (at most 89), asterisks when it is longer, blanks while the
  // item is inactive or the cell has no value.
  std::string valueSTR() override;
  Menu1* menu() override;
  virtual StrVw* stringFromUser();
  StrVw* strWidthFromUser();
  int leftButtonDown() override;

 protected:
  bool redrawsOn(rt::Sel aspect) override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
};

class SelVw : public ValueItemVw {
  TS_OBJECT(SelVw)
 public:
  SelVw() = default;
  explicit SelVw(rt::ArchiveInit a) : ValueItemVw(a) {}
  std::string valueSTR() override;
  Menu1* menu() override;
  // A drop-down cell's labels drop down below the value, from the value layer's own choice list;
  // any other cell steps to the next entry.
  int leftButtonDown() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  // Read-only: black behind the value and the label; else the background the item's look asks.
  SelVw* setColors();
  // The value layer's choices made again from the cell's labels (none when the cell steps).
  SelVw* rebuildChoices();
  void terminate() override;

 protected:
  StringLayer* defaultValueLayer() override;
  bool redrawsOn(rt::Sel aspect) override;

 private:
  // The text with blanks after it up to the cell's longest label.
  std::string paddedToMaxLen(std::string text);
  // The choices' texts: the value layer owns its list, not what the list holds. A copy of the
  // item makes its own when its value layer is made.
  struct Texts {
    std::vector<rt::Owned<rt::CharString>> held;
    Texts() = default;
    Texts(const Texts&) {}
    Texts& operator=(const Texts&) { return *this; }
  };
  Texts choices_;
};

class SelActVw : public SelVw {
  TS_OBJECT(SelActVw)
 public:
  SelActVw() = default;
  explicit SelActVw(rt::ArchiveInit a) : SelVw(a) {}
  // Made like a selection item, then drawn raised: it is pressed like a button.
  static SelActVw* createViewOf(const rt::Class* cls, ItemVwCfg* config, Layer* masterView);
  // The choice, or the item's label when there is none.
  std::string valueSTR() override;
  // Pushed in while the pointer is over it and raised again outside; released inside, raised,
  // then the cell acts.
  int leftButtonDown() override;
  // Move, Identify, Font and Border (not on a character grid), Delete: no renaming, no layouts.
  Menu1* menu() override;
};

// The boolean item's words; the pass/fail item overrides the table and takes no clicks.
class BoolVw : public ValueItemVw {
  TS_OBJECT(BoolVw)
 public:
  struct Format {
    const char* entry;
    const char* on;
    const char* off;
  };
  BoolVw() = default;
  explicit BoolVw(rt::ArchiveInit a) : ValueItemVw(a) {}
  virtual std::vector<Format> formats();
  std::string valueSTR() override;
  Menu1* menu() override;
  rt::OrdCltn* formatMenuCltn();
  BoolVw* selectFmtType(rt::Object* chosen);
  int leftButtonDown() override;

 protected:
  bool redrawsOn(rt::Sel aspect) override;

 private:
  std::vector<Menu*> formatEntries_;
};

class PassFailVw : public BoolVw {
  TS_OBJECT(PassFailVw)
 public:
  PassFailVw() = default;
  explicit PassFailVw(rt::ArchiveInit a) : BoolVw(a) {}
  std::vector<Format> formats() override;
  int leftButtonDown() override { return 1; }
};

class AnnotVw : public ValueItemVw {
  TS_OBJECT(AnnotVw)
 public:
  AnnotVw() = default;
  explicit AnnotVw(rt::ArchiveInit a) : ValueItemVw(a) {}
  std::string valueSTR() override;
  const char* defaultItemTypeSTR() override { return "Annotation"; }
  StringLayer* defaultLabelLayer() override;
  Menu1* menu() override;
  // An empty entry is kept as one blank.
  AnnotVw* annotFromUser();
  int leftButtonDown() override;
  // The title and the label: an annotation has no cell to describe.
  std::string identityText() override { return identityHead(); }
  // A new text is laid out again, so that the item fits it.
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;

 protected:
  StringLayer* defaultValueLayer() override;
};
