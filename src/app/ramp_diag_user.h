// How the ramp diagnostics talk to the user: the two input boxes, the boxes that show a ramp's
// information, the box shown while a ramp runs, and the second-long waits of a run. The default
// uses the toolkit's boxes; a test puts its own in place.
#pragma once
#include <string>

class App;
struct sysInfo;

class RampDiagUser {
 public:
  virtual ~RampDiagUser() = default;
  // The answer typed under the prompt, the default shown first; false when the user cancelled.
  virtual bool askFileName(const char* prompt, const char* dflt, std::string* answer);
  virtual bool askNumber(const char* prompt, std::string* answer);
  // A box the user acknowledges.
  virtual void confirm(const char* text);
  // A box shown while the ramp loads or runs, and its removal.
  virtual void* showBox(const char* text);
  virtual void removeBox(void* box);
  // One second of a run; the run then asks the abort check.
  virtual void waitSecond();
};

// Installs the user (null: the default again); answers the previous one.
RampDiagUser* set_ramp_diag_user(RampDiagUser* user);

// The diagnostic of that code (1 to 7) on the ramp table entry index of the system record; the
// answer is a message text, or empty when there is nothing to say.
std::string rampDiag(App* app, sysInfo* si, int index, int code);
