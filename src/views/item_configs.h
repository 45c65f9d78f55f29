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

class StrVwCfg : public ItemVwCfg {
  TS_OBJECT(StrVwCfg)
};

class TimeVwCfg : public StrVwCfg {
  TS_OBJECT(TimeVwCfg)
};
