// The mouse settings group ("Mouse", "P_MOUSE"): the pointer threshold and acceleration as two
// numeric children, which the group owns and listens to.
#pragma once
#include "views/params/mnu_pc.h"

class NumPC;

class MousePC : public MnuPC {
  TS_OBJECT(MousePC)
 public:
  MousePC() = default;
  explicit MousePC(rt::ArchiveInit a) : MnuPC(a) {}
  // Class "new": the group with "P_MOUSE_THRESH" (1; 0 to 100) and "P_MOUSE_ACCEL" (2; 1 to 50).
  static MousePC* newCell(const rt::Class* cls);
  // The two children, found by ident: a copy or a loaded group answers its own.
  NumPC* mouseThreshold() const { return child("P_MOUSE_THRESH"); }
  NumPC* mouseAcceleration() const { return child("P_MOUSE_ACCEL"); }

 private:
  NumPC* child(const char* ident) const;
};
