// An application as far as the DMI control asks it: the hardware it takes control of. Included by
// one source of each test program (it registers the class).
#pragma once

#include "runtime/class.h"
#include "runtime/class_def.h"

class DmiTestApp : public rt::Object {
  TS_OBJECT(DmiTestApp)
 public:
  rt::Object* hw = nullptr;
  rt::Object* assumeControlOfInstrHardware() { return hw; }
};
TS_CLASS(DmiTestApp, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("assumeControlOfInstrHardware", assumeControlOfInstrHardware));
