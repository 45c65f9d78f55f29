// The boolean parameter cell: a state, not valid until one is set; the first state set, and the
// state saved with the application, is the one revert goes back to.
#pragma once
#include <cstdint>

#include "model/cells/param_cell.h"

class BoolPC : public ParamCell {
  TS_OBJECT(BoolPC)
 public:
  BoolPC() = default;
  explicit BoolPC(rt::ArchiveInit a) : ParamCell(a) {}
  // Sets the state; the same state while valid does nothing; otherwise valid and "changed".
  BoolPC* state(int32_t s);
  int32_t state() const { return state_; }
  int32_t revertState() const { return revertState_; }
  const rt::Class* configClass() override;
  // "Yes", "No", or "?" while not valid.
  rt::CharString* valueDescr() override;
  // On, Yes, True / Off, No, False, compared as labels are.
  rt::CharString* valueDescr(const char* text) override;
  ParamCell* revert() override;
  ParamCell* copyContentsFrom(ParamCell* other) override;
  rt::Object* fileOutFor(rt::AsciiFiler* filer) override;
  // Out of the cell tree (a custom control's cell, owned by its item configuration): detached.
  ParamCell* disconnectFromTree() override;
  int32_t detached() const { return detached_; }

 private:
  int32_t state_ = 0;
  // Saving sets it from the state of a valid cell.
  int32_t revertState_ = 0;
  int32_t detached_ = 0;
};

// The pass/fail cell: the state of a limits verdict (not valid until one is set). The program
// sets it; it has no text form.
class PassFailPC : public BoolPC {
  TS_OBJECT(PassFailPC)
 public:
  PassFailPC() = default;
  explicit PassFailPC(rt::ArchiveInit a) : BoolPC(a) {}
  const rt::Class* configClass() override;
  rt::CharString* valueDescr() override { return nullptr; }
  rt::CharString* valueDescr(const char*) override { return nullptr; }
};

// A button cell: the client performs the action operation when the button is pressed.
class ActPC : public ParamCell {
  TS_OBJECT(ActPC)
 public:
  ActPC() = default;
  explicit ActPC(rt::ArchiveInit a) : ParamCell(a) {}
  ActPC* client(rt::Object* c);
  rt::Object* client() const { return client_; }
  ActPC* actionSelector(rt::Sel s);
  rt::Sel actionSelector() const { return action_; }
  // Performs the action on the client; nothing without either. An action the client does not
  // answer (a name from a file) is reported and leaves the program running.
  ActPC* actuate();
  rt::Object* press();
  const rt::Class* configClass() override;
  void disownLinks() override;

 private:
  rt::Object* client_ = nullptr;
  rt::Sel action_;
};

// A button whose press performs action on client.
inline ActPC* new_button(const char* ident, const char* label, rt::Object* client, rt::Sel action) {
  auto* b = rt::make<ActPC>();
  b->labelSTR(label)->identSTR(ident);
  b->client(client)->actionSelector(action);
  return b;
}

// The command button's cell ("B_UNIX_CMD") and the script button's ("B_TESSASCRIPT"): no value of
// their own; each of their items holds its own command line or script file.
class ExecPC : public ParamCell {
  TS_OBJECT(ExecPC)
 public:
  ExecPC() = default;
  explicit ExecPC(rt::ArchiveInit a) : ParamCell(a) {}
  const rt::Class* configClass() override;
};
class ScriptPC : public ParamCell {
  TS_OBJECT(ScriptPC)
 public:
  ScriptPC() = default;
  explicit ScriptPC(rt::ArchiveInit a) : ParamCell(a) {}
  const rt::Class* configClass() override;
};
