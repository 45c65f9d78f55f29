// Declaring and defining numeric results that are, for now, a name, an ident and units: cells the
// map cells create and list, whose figures come with the results' own family. Each is made by
// "masterModel:" (menu key 3); "masterModel:internalUnits:unitsConverter:" of NumDC reaches it.
#pragma once
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "results/numeric/num_dc.h"

#define TS_NAMED_RESULT(Name)                                             \
  class Name : public NumDC {                                             \
    TS_OBJECT(Name)                                                       \
   public:                                                                \
    Name() = default;                                                     \
    explicit Name(rt::ArchiveInit a) : NumDC(a) {}                        \
    static Name* masterModelNew(const rt::Class* cls, rt::Object* model); \
    int32_t calc() override { return 0; }                                 \
  };

#define TS_NAMED_RESULT_DESC "#SS@@@@**$*@@@@@c@@iiciidddii@@di@iciiiii@@@@ii"

#define TS_NAMED_RESULT_DEF(Name, label, ident)                                 \
  TS_CLASS(Name, NumDC, TS_NAMED_RESULT_DESC, rt::Archivable::yes, TS_FIELDS(), \
           TS_FACTORY("masterModel:", masterModelNew));                         \
  Name* Name::masterModelNew(const rt::Class* cls, rt::Object* model) {         \
    NumDC* c = NumDC::masterModelNew(cls ? cls : staticClass(), model);         \
    if (c) c->labelSTR(label)->identSTR(ident)->menuKey(3);                     \
    return static_cast<Name*>(c);                                               \
  }
