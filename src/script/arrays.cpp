// Arrays: the `dim` statement, which creates Real, Integer and fixed-length String arrays of one
// or two dimensions and String variables of a given length. The whole-array MAT statements and
// the array functions are not available yet and report their handling as missing.
#include <cstdint>
#include <cstring>

#include "script/interp.h"

namespace bi {
namespace {

constexpr int32_t kMaxBound = 10000;
constexpr int64_t kMaxElements = 10000000;
// No array may take more than this, whatever its bounds and string length.
constexpr size_t kMaxArrayBytes = size_t{1} << 29;

bool IsNumericArray(int32_t type) {
  return type == T_REAL_ARRAY || type == T_REAL_MAT || type == T_INT_ARRAY || type == T_INT_MAT;
}

bool IsStringKind(int32_t type) { return type == T_STRING || type == T_STRING_ARRAY || type == T_STRING_MAT; }

void* AllocElements(int64_t count, size_t size) {
  if (count <= 0 || static_cast<size_t>(count) > kMaxArrayBytes / size) return nullptr;
  return AllocZero(static_cast<size_t>(count) * size);
}

void DimNumeric(int ndim, int32_t b1, int32_t b2, const char* name, int32_t element) {
  bi_symbol* sym = FindVariable(name);
  if (sym && !IsNumericArray(sym->type)) {
    ReportError(E_INTERNAL, " Variable '%s' already exists as type %s.", name, bi_type_name(sym->type));
  }
  int64_t count = static_cast<int64_t>(b1) * b2;
  void* storage = AllocElements(count, element == T_INTEGER ? sizeof(int32_t) : sizeof(double));
  if (!storage) ReportError(E_FATAL, "Not enough memory for array with %d elements.", static_cast<int32_t>(count));
  if (sym) {
    Free(sym->value.p);
    sym->value.p = nullptr;
  } else {
    try {
      sym = NewVariable(name);
    } catch (...) {
      Free(storage);
      throw;
    }
  }
  if (element == T_INTEGER) {
    sym->type = ndim == 2 ? T_INT_MAT : T_INT_ARRAY;
  } else {
    sym->type = ndim == 2 ? T_REAL_MAT : T_REAL_ARRAY;
  }
  sym->value.p = storage;
  sym->dim1 = static_cast<int16_t>(b1);
  sym->dim2 = static_cast<int16_t>(b2);
  sym->length = 0;
}

void DimString(int ndim, int32_t b1, int32_t b2, const char* name, int32_t length) {
  bi_symbol* sym = FindVariable(name);
  if (sym && !IsStringKind(sym->type)) {
    ReportError(E_INTERNAL, " Variable '%s' already exists as type %s.", name, bi_type_name(sym->type));
  }
  int64_t count = ndim == 0 ? 1 : static_cast<int64_t>(b1) * b2;
  char* storage = static_cast<char*>(AllocElements(count, static_cast<size_t>(length) + 1));
  if (!storage) ReportError(E_FATAL, "Not enough memory for array with %d elements.", static_cast<int32_t>(count));
  if (sym) {
    Free(sym->value.p);
    sym->value.p = nullptr;
  } else {
    try {
      sym = NewVariable(name);
    } catch (...) {
      Free(storage);
      throw;
    }
  }
  sym->value.s = storage;
  sym->length = static_cast<int16_t>(length);
  if (ndim == 0) {
    sym->type = T_STRING;
    sym->dim1 = sym->dim2 = 0;
    if (Option('D')) fprintf(stderr, "alloc string %s len %d.\n", name, length);
    return;
  }
  sym->type = ndim == 2 ? T_STRING_MAT : T_STRING_ARRAY;
  sym->dim1 = static_cast<int16_t>(b1);
  sym->dim2 = static_cast<int16_t>(b2);
  if (Option('D')) {
    fprintf(stderr, "alloc string %s[%d,%d] len %d, addr %x.\n", name, b1, b2, length,
            static_cast<unsigned>(reinterpret_cast<uintptr_t>(storage)));
  }
}

void DimItem(const bi_node* target) {
  int ndim;
  switch (target ? target->op : -1) {
    case OP_DIM0: ndim = 0; break;
    case OP_DIM1: ndim = 1; break;
    case OP_DIM2: ndim = 2; break;
    default: ReportError(E_INTERNAL, "Wrong dim: %s.", target ? OpName(target->op) : "<NULL>");
  }
  int32_t b1 = 1, b2 = 1;
  if (ndim >= 1) {
    ExecTree(Child(target, 1));
    b1 = PopInt();
  }
  if (ndim == 2) {
    ExecTree(Child(target, 2));
    b2 = PopInt();
  }
  const bi_node* var = Child(target, 0);
  const char* name = var && Slots(var)[0].text ? Slots(var)[0].text : "";
  const char* which = ndim == 2 ? " one" : "";
  if (b1 < 1) ReportError(E_FATAL, "Array '%s' dimension%s is less than minimum of 1.", name, which);
  if (b1 > kMaxBound) ReportError(E_FATAL, "Array '%s' dimension%s is greater than maximum of %d.", name, which, kMaxBound);
  if (b2 < 1) ReportError(E_FATAL, "Array '%s' dimension two is less than minimum of 1.", name);
  if (b2 > kMaxBound) ReportError(E_FATAL, "Array '%s' dimension two is greater than maximum of %d.", name, kMaxBound);
  if (static_cast<int64_t>(b1) * b2 > kMaxElements) ReportError(E_FATAL, "Array '%s' dimensions are too big.", name);
  if (var && var->op == OP_DIM_STRING) {
    int32_t length = Slots(target)[target->nchild - 1].i;
    DimString(ndim, b1, b2, name, length > 0 ? length : kStringVarDefault);
  } else {
    size_t n = strlen(name);
    DimNumeric(ndim == 0 ? 1 : ndim, b1, b2, name, n > 0 && name[n - 1] == '%' ? T_INTEGER : T_REAL);
  }
}

}  // namespace

void DimStmt(const bi_node* list) {
  for (const bi_node* item = list; item; item = Child(item, 1)) DimItem(Child(item, 0));
}

void MatStmt(const bi_node* node) {
  ReportError(E_INTERNAL, "Stmt %s (%d) handling missing\n", OpName(node->op), node->op);
}

double MatDet(const char* /*name*/) {
  ReportError(E_INTERNAL, "Stmt %s (%d) handling missing\n", OpName(OP_DET), OP_DET);
}

double MatDot(const char* /*a*/, const char* /*b*/) {
  ReportError(E_INTERNAL, "Stmt %s (%d) handling missing\n", OpName(OP_DOT), OP_DOT);
}

double MatPrdSum(int32_t op, const char* /*name*/) {
  ReportError(E_INTERNAL, "Stmt %s (%d) handling missing\n", OpName(op), op);
}

}  // namespace bi
