// Arrays: the `dim` statement, which creates Real, Integer and fixed-length String arrays of one
// or two dimensions and String variables of a given length; the whole-array MAT statements
// (input, print, elementwise arithmetic, product, transpose, inverse) and the array functions
// sum, dot and det.
#include <cstdint>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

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

// The symbol that receives new storage: an existing one gives up its old storage, a missing one
// is created; the new storage is released when the symbol cannot be made.
bi_symbol* TakeStorage(bi_symbol* sym, const char* name, void* storage) {
  if (sym) {
    Free(sym->value.p);
    sym->value.p = nullptr;
    return sym;
  }
  try {
    return NewVariable(name);
  } catch (...) {
    Free(storage);
    throw;
  }
}

void DimNumeric(int ndim, int32_t b1, int32_t b2, const char* name, int32_t element) {
  bi_symbol* sym = FindVariable(name);
  if (sym && !IsNumericArray(sym->type)) {
    ReportError(E_INTERNAL, " Variable '%s' already exists as type %s.", name, bi_type_name(sym->type));
  }
  int64_t count = static_cast<int64_t>(b1) * b2;
  void* storage = AllocElements(count, element == T_INTEGER ? sizeof(int32_t) : sizeof(double));
  if (!storage) ReportError(E_FATAL, "Not enough memory for array with %d elements.", static_cast<int32_t>(count));
  sym = TakeStorage(sym, name, storage);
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
  sym = TakeStorage(sym, name, storage);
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

// ---- whole-array statements

namespace {

bool IsRealMatrix(const bi_symbol* sym) { return sym && (sym->type == T_REAL_ARRAY || sym->type == T_REAL_MAT); }

bool IsTwoDim(int32_t type) {
  switch (type) {
    case T_REAL_MAT: case T_FLOAT_MAT: case T_INT_MAT: case T_SHORT_MAT: case T_USHORT_MAT:
    case T_CHAR_MAT: case T_UCHAR_MAT: case T_STRING_MAT: case T_CSTRING_MAT:
      return true;
    default:
      return false;
  }
}

bool IsOneDim(int32_t type) {
  switch (type) {
    case T_REAL_ARRAY: case T_FLOAT_ARRAY: case T_INT_ARRAY: case T_SHORT_ARRAY: case T_USHORT_ARRAY:
    case T_CHAR_ARRAY: case T_UCHAR_ARRAY: case T_STRING_ARRAY: case T_CSTRING_ARRAY:
      return true;
    default:
      return false;
  }
}

int32_t Rows(const bi_symbol* sym) { return sym->dim1; }
int32_t Cols(const bi_symbol* sym) { return IsTwoDim(sym->type) ? sym->dim2 : 1; }
int64_t Count(const bi_symbol* sym) { return static_cast<int64_t>(Rows(sym)) * Cols(sym); }
double* Elements(const bi_symbol* sym) { return static_cast<double*>(sym->value.p); }

bi_symbol* GetRealMatrix(const char* name) {
  bi_symbol* sym = FindVariable(name);
  if (!sym) ReportError(E_FATAL, "Matrix '%s' not dimensioned.", name);
  if (!IsRealMatrix(sym)) ReportError(E_FATAL, "'%s' not a real number matrix.", name);
  return sym;
}

void CheckSameShape(const char* na, const bi_symbol* a, const char* nb, const bi_symbol* b) {
  if (!IsRealMatrix(a)) ReportError(E_FATAL, "'%s' is not a real number matrix.", na);
  if (!IsRealMatrix(b)) ReportError(E_FATAL, "'%s' is not a real number matrix.", nb);
  if (a->type != b->type) ReportError(E_FATAL, "'%s' and '%s' have different numbers of subscripts.", na, nb);
  if (Rows(a) != Rows(b) || Cols(a) != Cols(b)) {
    ReportError(E_FATAL, "'%s' and '%s' have different matrix bounds.", na, nb);
  }
}

void CheckSquare(const char* name, const bi_symbol* sym) {
  if (sym->type != T_REAL_MAT) ReportError(E_FATAL, "'%s' is not a real 2-d matrix.", name);
  if (sym->dim1 != sym->dim2) {
    ReportError(E_FATAL, "Matrix '%s' dimensioned %d x %d isn't square.", name, sym->dim1, sym->dim2);
  }
}

const char* Text(const bi_node* node, int k) {
  const char* t = Slots(node)[k].text;
  return t ? t : "";
}

void MatAssign(const bi_node* node, bool negate) {
  const char* na = Text(node, 0);
  const char* nb = Text(node, 1);
  if (!negate && strcmp(na, nb) == 0) return;
  bi_symbol* a = GetRealMatrix(na);
  bi_symbol* b = GetRealMatrix(nb);
  CheckSameShape(na, a, nb, b);
  double* pa = Elements(a);
  const double* pb = Elements(b);
  int64_t n = Count(a);
  if (negate) {
    for (int64_t k = 0; k < n; ++k) pa[k] = -pb[k];
  } else {
    memmove(pa, pb, static_cast<size_t>(n) * sizeof(double));
  }
}

void MatAddSub(const bi_node* node) {
  const char *na = Text(node, 0), *nb = Text(node, 1), *nc = Text(node, 2);
  bi_symbol* a = GetRealMatrix(na);
  bi_symbol* b = GetRealMatrix(nb);
  bi_symbol* c = GetRealMatrix(nc);
  CheckSameShape(na, a, nb, b);
  CheckSameShape(na, a, nc, c);
  double* pa = Elements(a);
  const double* pb = Elements(b);
  const double* pc = Elements(c);
  int64_t n = Count(a);
  if (node->op == OP_MAT_ADD) {
    for (int64_t k = 0; k < n; ++k) pa[k] = pb[k] + pc[k];
  } else {
    for (int64_t k = 0; k < n; ++k) pa[k] = pb[k] - pc[k];
  }
}

void MatMult(const bi_node* node) {
  const char *na = Text(node, 0), *nb = Text(node, 1), *nc = Text(node, 2);
  bi_symbol* a = GetRealMatrix(na);
  bi_symbol* b = GetRealMatrix(nb);
  bi_symbol* c = GetRealMatrix(nc);
  int32_t r = Rows(b), k = Cols(b), c_rows = Rows(c), cols = Cols(c);
  if (k != c_rows) ReportError(E_FATAL, "Dimensions of '%s' and '%s' disagree.", nb, nc);
  if (r != Rows(a)) ReportError(E_FATAL, "Dimensions of '%s' and '%s' disagree.", na, nb);
  if (cols != Cols(a)) ReportError(E_FATAL, "Dimensions of '%s' and '%s' disagree.", na, nc);
  bool shared = a->value.p == b->value.p || a->value.p == c->value.p;
  double* out = shared ? DoubleTemp(static_cast<int32_t>(Count(a))) : Elements(a);
  const double* pb = Elements(b);
  const double* pc = Elements(c);
  for (int32_t i = 0; i < r; ++i) {
    for (int32_t j = 0; j < cols; ++j) {
      double sum = 0;
      for (int32_t m = 0; m < k; ++m) sum += pb[static_cast<size_t>(i) * k + m] * pc[static_cast<size_t>(m) * cols + j];
      out[static_cast<size_t>(i) * cols + j] = sum;
    }
  }
  if (shared) {
    memcpy(Elements(a), out, static_cast<size_t>(Count(a)) * sizeof(double));
    FreeDoubleTemp(out);
  }
}

void MatScalar(const bi_node* node) {
  const char* na = Text(node, 0);
  ExecTree(Child(node, 1));
  double x = PopReal();
  bi_symbol* a = GetRealMatrix(na);
  double* pa = Elements(a);
  int64_t n = Count(a);
  if (node->op == OP_MAT_SC_ASS) {
    for (int64_t k = 0; k < n; ++k) pa[k] = x;
    return;
  }
  const char* nb = Text(node, 2);
  bi_symbol* b = GetRealMatrix(nb);
  CheckSameShape(na, a, nb, b);
  const double* pb = Elements(b);
  switch (node->op) {
    case OP_MAT_SC_ADD: for (int64_t k = 0; k < n; ++k) pa[k] = pb[k] + x; break;
    case OP_MAT_SC_MUL: for (int64_t k = 0; k < n; ++k) pa[k] = x * pb[k]; break;
    default: for (int64_t k = 0; k < n; ++k) pa[k] = x - pb[k]; break;
  }
}

void MatTrn(const bi_node* node) {
  const char *na = Text(node, 0), *nb = Text(node, 1);
  bi_symbol* a = GetRealMatrix(na);
  bi_symbol* b = GetRealMatrix(nb);
  int32_t r = Rows(a), c = Cols(a);
  if (Rows(b) != c || Cols(b) != r) ReportError(E_FATAL, "'%s' and '%s' have incompatible dimensions.", na, nb);
  double* pa = Elements(a);
  const double* pb = Elements(b);
  if (pa == pb) {
    for (int32_t i = 0; i < r; ++i) {
      for (int32_t j = i + 1; j < c; ++j) std::swap(pa[static_cast<size_t>(i) * c + j], pa[static_cast<size_t>(j) * c + i]);
    }
    return;
  }
  for (int32_t i = 0; i < r; ++i) {
    for (int32_t j = 0; j < c; ++j) pa[static_cast<size_t>(i) * c + j] = pb[static_cast<size_t>(j) * r + i];
  }
}

void MatZerIdn(const bi_node* node) {
  const char* na = Text(node, 0);
  bi_symbol* a = GetRealMatrix(na);
  if (node->op == OP_MAT_IDN) CheckSquare(na, a);
  double* pa = Elements(a);
  int64_t n = Count(a);
  for (int64_t k = 0; k < n; ++k) pa[k] = 0;
  if (node->op == OP_MAT_IDN) {
    for (int32_t i = 0; i < Rows(a); ++i) pa[static_cast<size_t>(i) * Cols(a) + i] = 1;
  }
}

void MatFunc(const bi_node* node) {
  const char* na = Text(node, 0);
  const bi_keyword* row = Slots(node)[1].row;
  if (!row || row->sig.result != T_REAL) ReportError(E_FATAL, "Mat Func must be real");
  bi_symbol* a = GetRealMatrix(na);
  double* pa = Elements(a);
  int64_t n = Count(a);
  bi_value result{};
  if (node->op == OP_MAT_FN) {
    for (int64_t k = 0; k < n; ++k) {
      result = bi_value{T_REAL, 0, {}, 0, 0};
      ApplyFunc(0, row->id, &result, nullptr);
      pa[k] = result.value.d;
    }
    return;
  }
  if (row->sig.arg_types[0] != T_REAL) ReportError(E_FATAL, "Mat func args must be real");
  const char* nb = Text(node, 2);
  bi_symbol* b = GetRealMatrix(nb);
  CheckSameShape(na, a, nb, b);
  const double* pb = Elements(b);
  bi_value arg{T_REAL, 0, {}, 0, 0};
  for (int64_t k = 0; k < n; ++k) {
    arg.value.d = pb[k];
    result = bi_value{T_REAL, 0, {}, 0, 0};
    ApplyFunc(1, row->id, &result, &arg);
    pa[k] = result.value.d;
  }
}

// LU decomposition with partial pivoting of the n x n matrix lu (row by row) in place; perm
// receives the row order. Answers the sign of the permutation, or 0 when a pivot is zero or
// negligible against the largest element of the matrix (the matrix is singular).
int LuDecompose(double* lu, int32_t n, int32_t* perm) {
  double scale = 0;
  for (int64_t k = 0; k < static_cast<int64_t>(n) * n; ++k) scale = std::max(scale, std::fabs(lu[k]));
  double tiny = scale * n * std::numeric_limits<double>::epsilon();
  int sign = 1;
  for (int32_t i = 0; i < n; ++i) perm[i] = i;
  for (int32_t col = 0; col < n; ++col) {
    int32_t pivot = col;
    for (int32_t r = col + 1; r < n; ++r) {
      if (std::fabs(lu[static_cast<size_t>(r) * n + col]) > std::fabs(lu[static_cast<size_t>(pivot) * n + col])) pivot = r;
    }
    double p = lu[static_cast<size_t>(pivot) * n + col];
    if (!(std::fabs(p) > tiny)) return 0;
    if (pivot != col) {
      for (int32_t j = 0; j < n; ++j) std::swap(lu[static_cast<size_t>(pivot) * n + j], lu[static_cast<size_t>(col) * n + j]);
      std::swap(perm[pivot], perm[col]);
      sign = -sign;
    }
    for (int32_t r = col + 1; r < n; ++r) {
      double f = lu[static_cast<size_t>(r) * n + col] / p;
      lu[static_cast<size_t>(r) * n + col] = f;
      if (f == 0) continue;
      for (int32_t j = col + 1; j < n; ++j) lu[static_cast<size_t>(r) * n + j] -= f * lu[static_cast<size_t>(col) * n + j];
    }
  }
  return sign;
}

void MatInv(const bi_node* node) {
  const char *na = Text(node, 0), *nb = Text(node, 1);
  bi_symbol* a = GetRealMatrix(na);
  bi_symbol* b = GetRealMatrix(nb);
  CheckSquare(nb, b);
  CheckSameShape(na, a, nb, b);
  int32_t n = b->dim1;
  size_t nn = static_cast<size_t>(n) * n;
  double* work = DoubleTemp(static_cast<int32_t>(2 * nn + n));
  double* lu = work;
  double* inv = work + nn;
  int32_t* perm = reinterpret_cast<int32_t*>(work + 2 * nn);
  memcpy(lu, Elements(b), nn * sizeof(double));
  if (LuDecompose(lu, n, perm) == 0) {
    FreeDoubleTemp(work);
    ReportError(E_FUNC_ARG, "Matrix '%s' is singular.", nb);
  }
  // Column j of the inverse solves L U x = P e_j.
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t i = 0; i < n; ++i) {
      double sum = perm[i] == j ? 1.0 : 0.0;
      for (int32_t m = 0; m < i; ++m) sum -= lu[static_cast<size_t>(i) * n + m] * inv[static_cast<size_t>(m) * n + j];
      inv[static_cast<size_t>(i) * n + j] = sum;
    }
    for (int32_t i = n - 1; i >= 0; --i) {
      double sum = inv[static_cast<size_t>(i) * n + j];
      for (int32_t m = i + 1; m < n; ++m) sum -= lu[static_cast<size_t>(i) * n + m] * inv[static_cast<size_t>(m) * n + j];
      inv[static_cast<size_t>(i) * n + j] = sum / lu[static_cast<size_t>(i) * n + i];
    }
  }
  memcpy(Elements(a), inv, nn * sizeof(double));
  FreeDoubleTemp(work);
}

// ---- MAT INPUT, READ, ENTER and PRINT

const char* ItemName(const bi_node* name_node, const char* statement) {
  if (!name_node || (name_node->op != OP_ID && name_node->op != OP_INTID && name_node->op != OP_STRINGID)) {
    ReportError(E_FATAL, "%s takes names, not expressions(%s).", statement, name_node ? OpName(name_node->op) : "<NULL>");
  }
  const char* t = Slots(name_node)[0].text;
  return t ? t : "";
}

bi_value ElementRef(const bi_symbol* sym, int64_t k) {
  bi_value v{};
  char* base = static_cast<char*>(sym->value.p);
  switch (sym->type) {
    case T_REAL_ARRAY: case T_REAL_MAT: v.type = T_REAL_PTR; v.value.p = base + k * 8; break;
    case T_INT_ARRAY: case T_INT_MAT: v.type = T_INT_PTR; v.value.p = base + k * 4; break;
    default:
      v.type = T_STRING;
      v.length = sym->length;
      v.value.s = base + k * (sym->length + 1);
      break;
  }
  return v;
}

void MatInputOne(bi_channel* ch, int32_t op, const char* name) {
  bi_symbol* sym = FindVariable(name);
  if (!sym) ReportError(E_FATAL, "Matrix '%s' not dimensioned.", name);
  switch (sym->type) {
    case T_REAL_ARRAY: case T_REAL_MAT: case T_INT_ARRAY: case T_INT_MAT: case T_STRING_ARRAY:
    case T_STRING_MAT:
      break;
    default:
      ReportError(E_FATAL, "'%s' is the wrong kind of variable for MAT input.", name);
  }
  int32_t cols = Cols(sym);
  int64_t n = Count(sym);
  for (int64_t k = 0; k < n; ++k) {
    bi_value target = ElementRef(sym, k);
    bi_value value = op == OP_MAT_READ ? ReadData() : InputItem(ch, target.type);
    StoreInput(target, value);
    if (IsTwoDim(sym->type) && (k + 1) % cols == 0) RestoreConsoleInterrupt();
  }
}

void MatInputStmt(const bi_node* node) {
  bi_channel* ch = &BIC->console_in;
  const bi_node* list = Child(node, 0);
  if (node->op == OP_MAT_ENTER) {
    ch = FileIdChannel(Slots(node)[0].text, E_FILE);
    list = Child(node, 1);
  }
  const char* statement = node->op == OP_MAT_READ ? "MAT READ" : node->op == OP_MAT_ENTER ? "MAT ENTER" : "MAT INPUT";
  EmptyInputLine();
  for (const bi_node* item = list; item; item = Child(item, 1)) {
    MatInputOne(ch, node->op, ItemName(Child(item, 0), statement));
  }
}

void EndLineWithLog(bi_channel* ch) {
  EndLine(ch);
  bi_state* s = BIC;
  if (ch->stream && ch->stream == s->console_out.stream && s->logfile_channel.stream) EndLine(&s->logfile_channel);
}

bi_value ElementValue(const bi_symbol* sym, int64_t k) {
  bi_value v{};
  const char* base = static_cast<const char*>(sym->value.p);
  switch (sym->type) {
    case T_REAL_ARRAY: case T_REAL_MAT: v.type = T_REAL; v.value.d = reinterpret_cast<const double*>(base)[k]; break;
    case T_FLOAT_ARRAY: case T_FLOAT_MAT: v.type = T_REAL; v.value.d = reinterpret_cast<const float*>(base)[k]; break;
    case T_INT_ARRAY: case T_INT_MAT: v.type = T_INTEGER; v.value.i = reinterpret_cast<const int32_t*>(base)[k]; break;
    case T_SHORT_ARRAY: case T_SHORT_MAT: v.type = T_INTEGER; v.value.i = reinterpret_cast<const int16_t*>(base)[k]; break;
    case T_USHORT_ARRAY: case T_USHORT_MAT: v.type = T_INTEGER; v.value.i = reinterpret_cast<const uint16_t*>(base)[k]; break;
    case T_CHAR_ARRAY: case T_CHAR_MAT: v.type = T_INTEGER; v.value.i = reinterpret_cast<const int8_t*>(base)[k]; break;
    case T_STRING_ARRAY: case T_STRING_MAT:
      v.type = T_STRING;
      v.value.s = const_cast<char*>(base + k * (sym->length + 1));
      break;
    default: {
      static char empty[] = "";
      char* text = reinterpret_cast<char* const*>(base)[k];
      v.type = T_STRING;
      v.value.s = text ? text : empty;
      break;
    }
  }
  return v;
}

void MatPrintOne(bi_channel* ch, const char* name, bool zone) {
  bi_symbol* sym = FindVariable(name);
  if (!sym) ReportError(E_FATAL, "Matrix '%s' not dimensioned.", name);
  if (!IsOneDim(sym->type) && !IsTwoDim(sym->type)) {
    ReportError(E_FATAL, "'%s' is the wrong kind of variable for MAT PRINT.", name);
  }
  EndLineWithLog(ch);
  if (sym->type == T_UCHAR_ARRAY || sym->type == T_UCHAR_MAT) ReportError(E_FATAL, "'%s' is not a matrix.", name);
  int32_t cols = Cols(sym);
  int64_t n = Count(sym);
  bool two = IsTwoDim(sym->type);
  for (int64_t k = 0; k < n; ++k) {
    PrintValue(ch, ElementValue(sym, k), zone);
    if (two && (k + 1) % cols == 0) {
      EndLineWithLog(ch);
      RestoreConsoleInterrupt();
    }
  }
}

void MatPrintStmt(const bi_node* node) {
  const bi_node* head = Child(node, 0);
  bi_channel* ch = head && head->op == OP_OUTPUT ? FileIdChannel(Slots(head)[0].text, E_FILE)
                                                 : (BIC->printer_channel.stream ? &BIC->printer_channel : &BIC->console_out);
  const bi_node* last = nullptr;
  for (const bi_node* item = Child(node, 1); item; item = Child(item, 1)) {
    last = item;
    if (!Child(item, 0)) continue;
    MatPrintOne(ch, ItemName(Child(item, 0), "MAT PRINT"), item->op == OP_PRINTDFLT);
  }
  if (last && last->op == OP_PRINTDFLT && ch->column > 0) EndLineWithLog(ch);
}

}  // namespace

void MatStmt(const bi_node* node) {
  switch (node->op) {
    case OP_MAT_ASSIGN: MatAssign(node, false); return;
    case OP_MAT_NEG: MatAssign(node, true); return;
    case OP_MAT_ADD: case OP_MAT_SUB: MatAddSub(node); return;
    case OP_MAT_MULT: MatMult(node); return;
    case OP_MAT_SC_ASS: case OP_MAT_SC_ADD: case OP_MAT_SC_SUB: case OP_MAT_SC_MUL: MatScalar(node); return;
    case OP_MAT_TRN: MatTrn(node); return;
    case OP_MAT_ZER: case OP_MAT_IDN: MatZerIdn(node); return;
    case OP_MAT_FN: case OP_MAT_CALL: MatFunc(node); return;
    case OP_MAT_INV: MatInv(node); return;
    case OP_MAT_INPUT: case OP_MAT_READ: case OP_MAT_ENTER: MatInputStmt(node); return;
    case OP_MAT_PRINT: MatPrintStmt(node); return;
    default: ReportError(E_INTERNAL, "Stmt %s (%d) handling missing\n", OpName(node->op), node->op);
  }
}

double MatDet(const char* name) {
  bi_symbol* a = GetRealMatrix(name ? name : "");
  CheckSquare(name, a);
  int32_t n = a->dim1;
  size_t nn = static_cast<size_t>(n) * n;
  double* work = DoubleTemp(static_cast<int32_t>(nn + n));
  memcpy(work, Elements(a), nn * sizeof(double));
  int sign = LuDecompose(work, n, reinterpret_cast<int32_t*>(work + nn));
  double det = sign;
  for (int32_t i = 0; i < n && sign != 0; ++i) det *= work[static_cast<size_t>(i) * n + i];
  FreeDoubleTemp(work);
  return sign == 0 ? 0.0 : det;
}

double MatDot(const char* na, const char* nb) {
  bi_symbol* a = GetRealMatrix(na ? na : "");
  bi_symbol* b = GetRealMatrix(nb ? nb : "");
  CheckSameShape(na, a, nb, b);
  if (Cols(a) != 1) ReportError(E_FATAL, "'%s' and '%s' are not column vectors.", na, nb);
  const double* pa = Elements(a);
  const double* pb = Elements(b);
  double sum = 0;
  for (int64_t k = 0; k < Count(a); ++k) sum += pa[k] * pb[k];
  return sum;
}

double MatPrdSum(int32_t op, const char* name) {
  if (op != OP_SUM) ReportError(E_FATAL, "Op '%s' invalid in MatPrdSum.", OpName(op));
  bi_symbol* a = GetRealMatrix(name ? name : "");
  const double* pa = Elements(a);
  double sum = 0;
  for (int64_t k = 0; k < Count(a); ++k) sum += pa[k];
  return sum;
}

}  // namespace bi
