// Statements that act on the application through array variables (choosers, serial aborts,
// displacement positions, stage-pattern values). None is bound yet: they answer "not handled".
#include "script/interp.h"

namespace bi {

int ExecAppStmt(const bi_node* /*node*/) { return 0; }

}  // namespace bi
