// Application built-ins: the functions that drive the application through the script interface.
// None is bound yet, so every such call is reported as a missing function.
#include "script/interp.h"

namespace bi {

int ApplyAppFunc(int32_t /*nargs*/, int32_t /*id*/, bi_value* /*result*/, bi_value* /*args*/) { return 0; }

}  // namespace bi
