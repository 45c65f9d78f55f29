// The base of every parameter cell: a value the user sets, with its ident, label and path of
// idents, its tree of child cells, read-only, valid and menu-key state, the share, reset and revert
// passes, the value as text for settings files and scripts, and the archive hooks. Subclasses hold
// the value and override valueDescr, valueDescr:, revert and copyContentsFrom:.
#pragma once
#include <cstdint>
#include <cstdio>

#include "runtime/char_string.h"
#include "runtime/object.h"
#include "runtime/ord_cltn.h"

class DataCell;
class DataTreeDumper;

// The archive descriptor of a parameter cell's fields (TS_CLASS); a subclass appends its own.
#define TS_PARAMCELL_DESC "#SS@@@@@iiic"

class ParamCell : public rt::Object {
  TS_OBJECT(ParamCell)
 public:
  ParamCell();
  explicit ParamCell(rt::ArchiveInit) {}
  ParamCell(const ParamCell&) = default;

  // ---- names and tree
  ParamCell* identSTR(const char* text);
  const char* identSTR() const { return ident_ ? ident_->str() : ""; }
  ParamCell* labelSTR(const char* text);
  const char* labelSTR() const { return label_ ? label_->str() : ""; }
  // The parent is a parameter cell, or the data cell that holds the cell as a parameter.
  virtual ParamCell* parent(rt::Object* p);
  rt::Object* parent() const { return parent_; }
  ParamCell* children(rt::OrdCltn* list);
  rt::OrdCltn* children() const { return children_; }
  rt::Object* root();
  rt::CharString* pathName();
  rt::Object* lookupCell(const char* path);
  rt::Object* lookupCellViaLabelCltn(rt::OrdCltn* labels, int32_t cur, int32_t max, int32_t* fail);
  ParamCell* addChild(ParamCell* cell);
  // A result cell in an attribute menu: shown, reset, listed and freed with the menu's cells; it
  // keeps its own parent (a menu is no data cell) and is not among addAllToCltn's parameter cells.
  ParamCell* addChild(DataCell* cell);
  // "addChild:" by name, for either kind.
  ParamCell* addChildObject(rt::Object* cell);
  ParamCell* addChildAfter(ParamCell* cell, ParamCell* other);
  ParamCell* removeItem(ParamCell* cell);
  ParamCell* removeFromParent();
  ParamCell* addAllToCltn(rt::OrdCltn* list);
  ParamCell* describeContext(rt::CharString* text);
  // The configuration class that shows this kind of cell; the base names none.
  virtual const rt::Class* configClass();
  rt::Object* config();
  virtual rt::Object* menuWithSelectorReceiver(rt::Sel op, rt::Object* receiver);
  ParamCell* printOn(FILE* file);

  // ---- state
  ParamCell* readOnly(int32_t flag);
  int32_t readOnly() const { return readOnly_; }
  int32_t dataValid() const { return valid_; }
  virtual ParamCell* reset();
  ParamCell* resetAll();
  ParamCell* share();
  ParamCell* shareAll();
  virtual ParamCell* revert() { return this; }
  ParamCell* revertAll();
  virtual ParamCell* copyContentsFrom(ParamCell*) { return this; }
  ParamCell* dataInvalidWhenFiledIn(int32_t flag);
  int32_t dataInvalidWhenFiledIn() const { return invalidWhenFiled_; }
  ParamCell* menuKey(int32_t key);
  int32_t menuKey() const { return menuKey_; }

  // ---- value as text: a new text, or nil / nil on success, else a message text
  virtual rt::CharString* valueDescr() { return nullptr; }
  virtual rt::CharString* valueDescr(const char*) { return nullptr; }

  // ---- listings
  ParamCell* addSettingsToCltn(rt::OrdCltn* list, int32_t level);
  ParamCell* addTreeListToCltn(rt::OrdCltn* list, int32_t indent);
  ParamCell* addDataTreeDescrToCltn(rt::OrdCltn* list, rt::CharString* dataSetName, rt::CharString* prefix,
                                    DataTreeDumper* dumper);

  // ---- archive and lifetime
  bool sharable() const override { return true; }
  rt::Object* fileOutFor(rt::AsciiFiler* filer) override;
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;
  void disownLinks() override;
  const char* checkArchived() override;
  rt::Object* copy() override;
  virtual ParamCell* disconnectFromTree();
  ParamCell* freeChildren();
  void terminate() override;

  // Whether an ident names a custom control ("P_CUSTOM_CONTROL_" and a number).
  static bool isCustomControlIdent(const char* ident);

 protected:
  ParamCell* setValid(int32_t v) {
    valid_ = v;
    return this;
  }

 private:
  rt::Object* parent_ = nullptr;
  rt::OrdCltn* children_ = nullptr;
  rt::CharString* label_ = nullptr;
  rt::CharString* ident_ = nullptr;
  rt::CharString* pathName_ = nullptr;
  int32_t readOnly_ = 0;
  int32_t valid_ = 0;
  int32_t invalidWhenFiled_ = 0;
  int8_t menuKey_ = 2;
};
