// The command and script buttons: button items that run what their configuration holds, a shell
// command line or a script file, rather than an operation of their cell. Released over the item
// they run it and are drawn raised again afterwards; they are never read-only.
#pragma once
#include "views/act_vw.h"

class ExecVw : public ActVw {
  TS_OBJECT(ExecVw)
 public:
  ExecVw() = default;
  explicit ExecVw(rt::ArchiveInit a) : ActVw(a) {}
  static ExecVw* createViewOf(const rt::Class* cls, ItemVwCfg* config, Layer* masterView);
  int leftButtonDown() override;
  // The label at the item's origin at its natural size, 6 pixels wider outside character-grid
  // mode, and the item as large; a label or layout notice then rebuilds it in the group.
  ItemVw* doLayout() override;
  // Runs the trimmed command line as the user's shell command and waits for it, keeping the
  // screen painted meanwhile but taking no input; a failure is shown with the line.
  ExecVw* execSysCmd();
  // "Enter system command " for at most 80 characters, below the item; stored as typed.
  ExecVw* sysCmdFromUser();

 protected:
  void firstMenuEntries(Menu1* m) override;
  // What a release over the item runs.
  virtual void run() { execSysCmd(); }
};

class ScriptVw : public ExecVw {
  TS_OBJECT(ScriptVw)
 public:
  ScriptVw() = default;
  explicit ScriptVw(rt::ArchiveInit a) : ExecVw(a) {}
  // The script file run for the window's application, with its output and errors shown.
  ScriptVw* userRunScript();
  // The desktop starts a debug session for it once the current event is handled.
  ScriptVw* userDebugScript();
  // The script file opened in the user's text editor.
  ScriptVw* userEditScript();
  // The application of the window: the master model of the window configuration's cell.
  rt::Object* application();
  // " Enter TessaScript file name " for at most 20 characters, below the item; stored as typed.
  ScriptVw* scriptFilenameFromUser();

 protected:
  void firstMenuEntries(Menu1* m) override;
  void run() override { userRunScript(); }
};
