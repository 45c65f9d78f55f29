// The mouse settings group ("Mouse", "P_MOUSE"): the pointer threshold and acceleration as two
// numeric children, which the group owns and listens to, handing both to the platform whenever
// either changes.
#pragma once
#include "views/params/mnu_pc.h"

class NumPC;

class MousePC : public MnuPC {
  TS_OBJECT(MousePC)
 public:
  MousePC() = default;
  explicit MousePC(rt::ArchiveInit a) : MnuPC(a) {}
  // Class "new": the group with "P_MOUSE_THRESH" (1; 0 to 100) and "P_MOUSE_ACCEL" (2; 1 to 50),
  // whose values the platform receives at once.
  static MousePC* newCell(const rt::Class* cls);
  // The two children, found by ident: a copy has none, a loaded group answers its own.
  NumPC* mouseThreshold() const { return child("P_MOUSE_THRESH"); }
  NumPC* mouseAcceleration() const { return child("P_MOUSE_ACCEL"); }
  // The integer parts of both values to the platform (a missing child counts as 0).
  MousePC* setMouseParams();
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;
  void terminate() override;

 private:
  NumPC* child(const char* ident) const;
};
