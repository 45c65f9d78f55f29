// Declaring and defining numeric results: cells the map cells create and list, each made by
// "masterModel:" (menu key 3), that either hold a name, an ident and units until their figures
// come with the results' own family, or compute their figure in their own calc.
// "masterModel:internalUnits:unitsConverter:" of NumDC reaches each of them.
#pragma once
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "results/numeric/num_dc.h"

#define TS_RESULT_CLASS_(Name, ...)                                       \
  class Name : public NumDC {                                             \
    TS_OBJECT(Name)                                                       \
   public:                                                                \
    Name() = default;                                                     \
    explicit Name(rt::ArchiveInit a) : NumDC(a) {}                        \
    static Name* masterModelNew(const rt::Class* cls, rt::Object* model); \
    __VA_ARGS__                                                           \
  };
#define TS_NAMED_RESULT(Name) TS_RESULT_CLASS_(Name, int32_t calc() override { return 0; })
// A result of the kind that computes its figure: the class defines its calc.
#define TS_COMPUTED_RESULT(Name) TS_RESULT_CLASS_(Name, int32_t calc() override;)

#define TS_NAMED_RESULT_DEF(Name, label, ident)                                 \
  TS_CLASS(Name, NumDC, TS_NUMDC_DESC, rt::Archivable::yes, TS_FIELDS(), \
           TS_FACTORY("masterModel:", masterModelNew));                         \
  Name* Name::masterModelNew(const rt::Class* cls, rt::Object* model) {         \
    NumDC* c = NumDC::masterModelNew(cls ? cls : staticClass(), model);         \
    if (c) c->labelSTR(label)->identSTR(ident)->menuKey(3);                     \
    return static_cast<Name*>(c);                                               \
  }
