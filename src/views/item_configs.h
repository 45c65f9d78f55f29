// Configuration classes of items and windows, as far as the cell model needs them yet: the button,
// text and time items and the plot window; the bases have headers of their own.
#pragma once
#include <cstdint>

#include "model/cells/config.h"
#include "runtime/str.h"
#include "views/item_vw_cfg.h"
#include "views/std_vw_cfg.h"

// The button item: the cell's label, a ".bmp" file or both; pressing it actuates the cell.
class ActVwCfg : public ItemVwCfg {
  TS_OBJECT(ActVwCfg)
 public:
  ActVwCfg() = default;
  ActVwCfg(const ActVwCfg&) = default;
  Config* initInterface() override;
  const rt::Class* viewClass() override;
  ActVwCfg* actuate();
  const char* bitmapSTR() const { return bitmap_.text(); }
  ActVwCfg* bitmapSTR(const char* text);

 private:
  rt::Str bitmap_;
};

// What the command and script buttons share: the text they run (kept after the item fields,
// then the bitmap name), the cell's label at creation, and never being read-only.
class RunVwCfg : public ItemVwCfg {
  TS_OBJECT(RunVwCfg)
 public:
  RunVwCfg() = default;
  RunVwCfg(const RunVwCfg&) = default;
  Config* initInterface() override;
  int32_t readOnly() override { return 0; }
  const char* bitmapSTR() const { return bitmap_.text(); }
  RunVwCfg* bitmapSTR(const char* text);

 protected:
  // Replaced without notification: no view shows it.
  void runText(const char* text) { run_.assign(text ? text : ""); }
  rt::Str run_{""};
  rt::Str bitmap_;
};

// The command button: runs its own command line as a shell command.
class ExecVwCfg : public RunVwCfg {
  TS_OBJECT(ExecVwCfg)
 public:
  ExecVwCfg() = default;
  ExecVwCfg(const ExecVwCfg&) = default;
  const rt::Class* viewClass() override;
  const char* sysCmdSTR() const { return run_.text(); }
  ExecVwCfg* sysCmdSTR(const char* text) {
    runText(text);
    return this;
  }
};

// The script button: runs its script file for the window's application.
class ScriptVwCfg : public RunVwCfg {
  TS_OBJECT(ScriptVwCfg)
 public:
  ScriptVwCfg() { run_.assign("MyScript.scr"); }
  ScriptVwCfg(const ScriptVwCfg&) = default;
  const rt::Class* viewClass() override;
  const char* scriptFilenameSTR() const { return run_.text(); }
  ScriptVwCfg* scriptFilenameSTR(const char* text) {
    runText(text);
    return this;
  }
};

// The text item: the cell's label and value, the value in a field of strWidth characters. A custom
// text control ("_CUSTOM_" in its ident) belongs to its item, which is saved with the cell in it.
class StrVwCfg : public ItemVwCfg {
  TS_OBJECT(StrVwCfg)
 public:
  StrVwCfg() = default;
  StrVwCfg(const StrVwCfg&) = default;
  Config* initInterface() override;
  const rt::Class* viewClass() override;
  int32_t strWidth() const { return strWidth_; }
  // A different width no larger than the cell's capacity is stored and told.
  StrVwCfg* strWidth(int32_t width);
  const char* string();
  StrVwCfg* string(const char* text);
  int32_t maxLen();
  int32_t strValid();
  Config* takeOwnershipOfClients() override;
  Config* disengageClients() override;

 private:
  int32_t strWidth_ = 0;
};

// The selection item: the cell's label and the label of its choice; the cell's entry list comes
// and goes as "selectionList" and "clear".
class SelVwCfg : public ItemVwCfg {
  TS_OBJECT(SelVwCfg)
 public:
  SelVwCfg() = default;
  SelVwCfg(const SelVwCfg&) = default;
  Config* initInterface() override;
  const rt::Class* viewClass() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  // A new collection of the cell's labels, in entry order, whether or not one is chosen; the
  // caller owns it and the texts in it.
  rt::OrdCltn* selectionList();
};

// The selection-action item: a button that performs its cell's action (value alone at creation).
class SelActVwCfg : public SelVwCfg {
  TS_OBJECT(SelActVwCfg)
 public:
  SelActVwCfg() = default;
  SelActVwCfg(const SelActVwCfg&) = default;
  Config* initInterface() override;
  const rt::Class* viewClass() override;
};

// The boolean and pass/fail items: the word of a two-state cell in the format fmtType (boolean: 0
// On/Off, 1 Yes/No, 2 True/False; pass/fail: 0 Pass/Fail, 1 Accept/Reject).
class BoolVwCfg : public ItemVwCfg {
  TS_OBJECT(BoolVwCfg)
 public:
  BoolVwCfg() = default;
  BoolVwCfg(const BoolVwCfg&) = default;
  Config* initInterface() override;
  const rt::Class* viewClass() override;
  int32_t fmtType() const { return fmtType_; }
  BoolVwCfg* fmtType(int32_t type);
  int32_t state();
  int32_t stateValid();
  BoolVwCfg* state(int32_t s);
  Config* takeOwnershipOfClients() override;
  Config* disengageClients() override;

 private:
  int8_t fmtType_ = 0;
};

class PassFailVwCfg : public BoolVwCfg {
  TS_OBJECT(PassFailVwCfg)
 public:
  PassFailVwCfg() = default;
  PassFailVwCfg(const PassFailVwCfg&) = default;
  const rt::Class* viewClass() override;
};

// The annotation: a line of free text kept in the item itself, with no cell.
class AnnotVwCfg : public ItemVwCfg {
  TS_OBJECT(AnnotVwCfg)
 public:
  AnnotVwCfg() = default;
  AnnotVwCfg(const AnnotVwCfg&) = default;
  // Class "masterConfig:": the text "Annotation", layout 2.
  static AnnotVwCfg* masterConfig(const rt::Class* cls, Config* master);
  const rt::Class* viewClass() override;
  int32_t readOnly() override { return 0; }
  const char* annotSTR() const { return annot_.text(); }
  AnnotVwCfg* annotSTR(const char* text);
  // A record without the text (older files) shows its label as the text.
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;

 private:
  rt::Str annot_;
};

