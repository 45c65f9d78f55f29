#include "results/texture/texture_results.h"

#include "model/runtime/class.h"
#include "model/runtime/class_def.h"

#define TS_NUMDC_DESC "#SS@@@@**$*@@@@@c@@iiciidddii@@di@iciiiii@@@@ii"

#define TS_TEXTURE_RESULT_DEF(Name, label, ident)                                    \
  TS_CLASS(Name, NumDC, TS_NUMDC_DESC, rt::Archivable::yes, TS_FIELDS(),             \
           TS_FACTORY("masterModel:", masterModelNew));                              \
  Name* Name::masterModelNew(const rt::Class* cls, rt::Object* model) {              \
    NumDC* c = NumDC::masterModelNew(cls ? cls : staticClass(), model);              \
    if (c) c->labelSTR(label)->identSTR(ident)->menuKey(3);                          \
    return static_cast<Name*>(c);                                                    \
  }
TS_TEXTURE_RESULT_DEF(RskuDC, "Rsk/Rku", "D_RSKU")
TS_TEXTURE_RESULT_DEF(RzDDC, "RzDIN", "D_RZ_DIN")
TS_TEXTURE_RESULT_DEF(RzIDC, "RzISO", "D_RZ_ISO")
TS_TEXTURE_RESULT_DEF(R3zIDC, "R3zISO", "D_R3Z_ISO")
TS_TEXTURE_RESULT_DEF(SwHtDC, "Swedish Ht", "D_SW_HT")
