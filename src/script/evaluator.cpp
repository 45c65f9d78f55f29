// The tree evaluator: an expression tree evaluated recursively onto the value stack, and
// references to variables and array elements for the statements that store into them.
#include <cerrno>
#include <cfenv>
#include <climits>
#include <cmath>
#include <cstring>

#include "script/interp.h"

namespace bi {
namespace {

// Bounds the recursion of one evaluation, whatever the shape of the tree.
struct DepthGuard {
  DepthGuard() {
    if (++BIC->expr_depth > kMaxExprDepth) {
      BIC->expr_depth--;
      ReportError(E_FATAL, "Expression too deeply nested.");
    }
  }
  ~DepthGuard() { BIC->expr_depth--; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

const char* Name(const bi_node* node) {
  const char* name = Slots(node)[0].text;
  return name ? name : "";
}

bi_value Ref(int32_t type, void* p, int32_t length = 0) {
  bi_value v{type, length, {}, 0, 0};
  v.value.p = p;
  return v;
}

// The number an integer reference refers to, extended by its kind.
int32_t IntAt(int32_t type, const void* p) {
  switch (type) {
    case T_INT_PTR: return *static_cast<const int32_t*>(p);
    case T_SHORT_PTR: return *static_cast<const int16_t*>(p);
    case T_USHORT_PTR: return *static_cast<const uint16_t*>(p);
    case T_CHAR_PTR: return *static_cast<const int8_t*>(p);
    case T_UCHAR_PTR: return *static_cast<const uint8_t*>(p);
    default: return 0;
  }
}

bool IsIntRef(int32_t type) {
  return type == T_INT_PTR || type == T_SHORT_PTR || type == T_USHORT_PTR || type == T_CHAR_PTR ||
         type == T_UCHAR_PTR;
}

bool IsPtrKind(int32_t type) {
  return type == T_REAL_PTR || type == T_FLOAT_PTR || IsIntRef(type) || type == T_STRING_PTR;
}

bi_symbol* Lookup(const bi_node* name_node, bool strict) {
  bi_symbol* sym = FindNodeVariable(name_node);
  if (sym) return sym;
  if (strict && Option('U')) ReportError(E_FATAL, "Value of '%s' is undefined.", Name(name_node));
  return ImplicitVariable(name_node);
}

void PushName(const bi_node* node) {
  bi_symbol* sym = Lookup(node, true);
  const char* name = Name(node);
  if (node->op == OP_ID) {
    switch (sym->type) {
      case T_REAL_VAR: PushReal(sym->value.d); return;
      case T_REAL_PTR: PushReal(*static_cast<double*>(sym->value.p)); return;
      case T_FLOAT_PTR: PushReal(*static_cast<float*>(sym->value.p)); return;
      case T_INT_VAR: PushInt(sym->value.i); return;
      default:
        if (IsIntRef(sym->type)) {
          PushInt(IntAt(sym->type, sym->value.p));
          return;
        }
        ReportError(E_FATAL, " Improper value type: '%s' is a %s.", name, bi_type_name(sym->type));
    }
  }
  if (node->op == OP_INTID) {
    if (sym->type != T_INT_VAR) ReportError(E_FATAL, " '%s' must be an Integer variable.", name);
    PushInt(sym->value.i);
    return;
  }
  char* text = sym->type == T_STRING_PTR ? *static_cast<char**>(sym->value.p) : sym->value.s;
  static char empty[] = "";
  PushString(text ? text : empty);
}

void PushReference(const bi_value& ref) {
  bi_value v{};
  switch (ref.type) {
    case T_STRING:
      v = ref;
      break;
    case T_REAL_PTR:
      v.type = T_REAL;
      v.value.d = *static_cast<double*>(ref.value.p);
      break;
    case T_FLOAT_PTR:
      v.type = T_REAL;
      v.value.d = *static_cast<float*>(ref.value.p);
      break;
    case T_STRING_PTR: {
      static char empty[] = "";
      char* text = *static_cast<char**>(ref.value.p);
      v.type = T_STRING;
      v.value.s = text ? text : empty;
      break;
    }
    default:
      if (!IsIntRef(ref.type)) ReportError(E_FATAL, "Bad value: %s.", bi_type_name(ref.type));
      v.type = T_INTEGER;
      v.value.i = IntAt(ref.type, ref.value.p);
      break;
  }
  PushValue(v);
}

void Substring(const bi_node* node) {
  int32_t third = 0;
  if (node->op != OP_SUBSTR) {
    ExecTree(Child(node, 2));
    third = PopInt();
  }
  ExecTree(Child(node, 0));
  const char* s = PopString();
  if (!s) s = "";
  ExecTree(Child(node, 1));
  int32_t start = PopInt();
  int32_t n = static_cast<int32_t>(strlen(s));
  if (start < 1 || start > n) {
    ReportError(E_RANGE, "Substring start position %d is out of range 1 to %d", start, n);
  }
  int32_t end = n;
  if (node->op == OP_SUBSTR_N) {
    if (third < 1 || third > n - start + 1) {
      ReportError(E_RANGE, "Substring length %d is out of range 1 to %d", third, n - start + 1);
    }
    end = start + third - 1;
  } else if (node->op == OP_SUBSTR_P) {
    if (third < start || third > n) {
      ReportError(E_RANGE, "Substring end position %d is out of range %d to %d", third, start, n);
    }
    end = third;
  }
  int32_t len = end - start + 1;
  char* t = StringTempN(len);
  memcpy(t, s + start - 1, static_cast<size_t>(len));
  t[len] = '\0';
  PushString(t);
}

void CallBuiltin(const bi_node* node) {
  const bi_keyword* row = Slots(node)[0].row;
  if (!row) ReportError(E_INTERNAL, "Bad ExecTree op %s (%d)", OpName(node->op), node->op);
  int32_t nargs = node->nchild - 1;
  bi_value args[9] = {};
  for (int32_t k = 0; k < nargs && k < 9; ++k) {
    ExecTree(Child(node, k + 1));
    PopType(row->sig.arg_types[k], &args[k]);
  }
  bi_value result{};
  ApplyFunc(nargs, row->id, &result, args);
  PushType(row->sig.result, &result);
}

double Power(double l, double r) {
  errno = 0;
  std::feclearexcept(FE_ALL_EXCEPT);
  double v = std::pow(l, r);
  bool failed = errno != 0 || std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) ||
                (l == 0 && !(r > 0)) || (l < 0 && std::trunc(r) != r);
  if (failed) ReportError(E_POWER, "Invalid exponentiation: %g^%g.", l, r);
  return v;
}

int32_t ErrlLine(const bi_node* ref) {
  if (ref && ref->op == OP_LABELID) {
    bi_symbol* sym = FindVariable(Slots(ref)[0].text);
    if (!sym) ReportError(E_FATAL, "Label '%s' not found", Name(ref));
    if (sym->type != T_LINENUM) ReportError(E_FATAL, "Symbol '%s' not a label", Name(ref));
    return sym->value.i;
  }
  if (ref && ref->op == OP_DECINT) return Slots(ref)[0].i;
  ReportError(E_INTERNAL, "Unknown argument type for errl()");
}

void Binary(const bi_node* node) {
  ExecTree(Child(node, 0));
  ExecTree(Child(node, 1));
}

}  // namespace

void ExecTree(const bi_node* node) {
  DepthGuard depth;
  if (!node) {
    PushReal(1.0);
    return;
  }
  const bi_slot* slot = Slots(node);
  switch (node->op) {
    case OP_NUMBER:
      PushReal(slot[0].d);
      return;
    case OP_DECINT:
    case OP_HEXINT:
      PushInt(slot[0].i);
      return;
    case OP_STRING: {
      char* t = StringTemp();
      UnescapeString(slot[0].text ? slot[0].text : "", t);
      PushString(t);
      return;
    }
    case OP_PAREN:
      ExecTree(Child(node, 0));
      return;
    case OP_NEGATE: {
      ExecTree(Child(node, 0));
      PushReal(-PopReal());
      return;
    }
    case OP_PLUS:
    case OP_MINUS:
    case OP_TIMES:
    case OP_DIVIDE:
    case OP_POWER: {
      Binary(node);
      double r = PopReal();
      double l = PopReal();
      switch (node->op) {
        case OP_PLUS: PushReal(l + r); return;
        case OP_MINUS: PushReal(l - r); return;
        case OP_TIMES: PushReal(l * r); return;
        case OP_DIVIDE:
          if (r == 0) ReportError(E_DIVIDE, "Attempt to divide by zero.");
          PushReal(l / r);
          return;
        default: PushReal(Power(l, r)); return;
      }
    }
    case OP_DIV:
    case OP_MOD: {
      Binary(node);
      int32_t r = PopInt();
      int32_t l = PopInt();
      if (r == 0) ReportError(E_DIVIDE, "Attempt to divide by zero.");
      if (r == -1) {  // the one quotient that overflows wraps, as the hardware gives
        PushInt(node->op == OP_DIV ? static_cast<int32_t>(0u - static_cast<uint32_t>(l)) : 0);
        return;
      }
      PushInt(node->op == OP_DIV ? l / r : l % r);
      return;
    }
    case OP_EQ:
    case OP_GE:
    case OP_GT:
    case OP_LE:
    case OP_LT:
    case OP_NE: {
      Binary(node);
      double r = PopReal();
      double l = PopReal();
      bool v;
      switch (node->op) {
        case OP_EQ: v = l == r; break;
        case OP_GE: v = l >= r; break;
        case OP_GT: v = l > r; break;
        case OP_LE: v = l <= r; break;
        case OP_LT: v = l < r; break;
        default: v = !(l == r); break;
      }
      PushInt(v ? 1 : 0);
      return;
    }
    case OP_STR_EQ:
    case OP_STR_GE:
    case OP_STR_GT:
    case OP_STR_NE:
    case OP_STR_LE:
    case OP_STR_LT: {
      Binary(node);
      const char* r = PopString();
      const char* l = PopString();
      int c = strcmp(l ? l : "", r ? r : "");
      bool v;
      switch (node->op) {
        case OP_STR_EQ: v = c == 0; break;
        case OP_STR_GE: v = c >= 0; break;
        case OP_STR_GT: v = c > 0; break;
        case OP_STR_NE: v = c != 0; break;
        case OP_STR_LE: v = c <= 0; break;
        default: v = c < 0; break;
      }
      PushInt(v ? 1 : 0);
      return;
    }
    case OP_CONCAT: {
      Binary(node);
      const char* r = PopString();
      char* t = StringTemp();
      const char* l = PopString();
      snprintf(t, kTempStringMax + 1, "%s%s", l ? l : "", r ? r : "");
      PushString(t);
      return;
    }
    case OP_AND:
    case OP_OR: {
      ExecTree(Child(node, 0));
      int32_t l = PopInt();
      if ((node->op == OP_AND) == (l == 0)) {
        PushInt(l);
        return;
      }
      ExecTree(Child(node, 1));
      PushInt(PopInt());
      return;
    }
    case OP_NOT:
      ExecTree(Child(node, 0));
      PushInt(PopInt() == 0 ? 1 : 0);
      return;
    case OP_ID:
    case OP_INTID:
    case OP_STRINGID:
      PushName(node);
      return;
    case OP_LABELID: {
      bi_symbol* sym = FindVariable(slot[0].text);
      if (!sym) ReportError(E_FATAL, "Label '%s' is undefined.", Name(node));
      if (sym->type != T_LINENUM) ReportError(E_FATAL, " '%s' must be a Line Label. ", Name(node));
      bi_value v{T_LINENUM, 0, {}, 0, 0};
      v.value.i = sym->value.i;
      PushValue(v);
      return;
    }
    case OP_SUBSCRIPT1:
    case OP_SUBSCRIPT2:
    case OP_SUBSCRIPT3: {
      VarRef(node);
      bi_value ref = *PopValue();
      PushReference(ref);
      return;
    }
    case OP_SUBSTR:
    case OP_SUBSTR_N:
    case OP_SUBSTR_P:
      Substring(node);
      return;
    case OP_DET:
      PushReal(MatDet(slot[0].text));
      return;
    case OP_DOT:
      PushReal(MatDot(slot[0].text, slot[1].text));
      return;
    case OP_SUM:
      PushReal(MatPrdSum(node->op, slot[0].text));
      return;
    case OP_ERRL:
      PushInt(ErrlLine(Child(node, 0)) == BIC->last_error_line ? 1 : 0);
      return;
    default:
      if (node->op >= OP_FN0 && node->op <= OP_FN9) {
        CallBuiltin(node);
        return;
      }
      ReportError(E_INTERNAL, "Bad ExecTree op %s (%d)", OpName(node->op), node->op);
  }
}

void VarRef(const bi_node* node) {
  if (!node) ReportError(E_INTERNAL, "Cannot do '%s' yet.", "(null)");
  if (node->op == OP_ID || node->op == OP_INTID || node->op == OP_STRINGID) {
    bi_symbol* sym = Lookup(node, false);
    switch (sym->type) {
      case T_STRING: PushValue(Ref(T_STRING_PTR, &sym->value.s, sym->length)); return;
      case T_REAL_VAR: PushValue(Ref(T_REAL_PTR, &sym->value.d)); return;
      case T_INT_VAR: PushValue(Ref(T_INT_PTR, &sym->value.i)); return;
      default:
        if (IsPtrKind(sym->type)) {
          PushValue(Ref(sym->type, sym->value.p, sym->length));
          return;
        }
        ReportError(E_FATAL, "Cannot have %s '%s' here.", bi_type_name(sym->type), Name(node));
    }
  }
  if (node->op != OP_SUBSCRIPT1 && node->op != OP_SUBSCRIPT2 && node->op != OP_SUBSCRIPT3) {
    ReportError(E_INTERNAL, "Cannot do '%s' yet.", OpName(node->op));
  }
  const bi_node* name_node = Child(node, 0);
  const char* name = name_node ? Name(name_node) : "";
  bi_symbol* sym = name_node ? FindNodeVariable(name_node) : nullptr;
  if (!sym) ReportError(E_FATAL, "Array '%s' not dimensioned.", name);
  int32_t nsubs = node->nchild - 1;
  int32_t subs[3] = {1, 1, 1};
  for (int32_t k = 0; k < nsubs && k < 3; ++k) {
    ExecTree(Child(node, k + 1));
    subs[k] = PopInt();
  }
  int32_t dims;
  switch (sym->type) {
    case T_REAL_ARRAY: case T_FLOAT_ARRAY: case T_INT_ARRAY: case T_SHORT_ARRAY:
    case T_USHORT_ARRAY: case T_CHAR_ARRAY: case T_UCHAR_ARRAY: case T_STRING_ARRAY:
    case T_CSTRING_ARRAY:
      dims = 1;
      break;
    case T_REAL_MAT: case T_FLOAT_MAT: case T_INT_MAT: case T_SHORT_MAT: case T_USHORT_MAT:
    case T_CHAR_MAT: case T_UCHAR_MAT: case T_STRING_MAT: case T_CSTRING_MAT:
      dims = 2;
      break;
    default:
      ReportError(E_FATAL, "Cannot check subscript of '%s'.", bi_type_name(sym->type));
  }
  if (nsubs != dims) {
    ReportError(E_FATAL, "Array '%s' requires %s subscript%s", name, dims == 1 ? "one" : "two",
                dims == 1 ? "" : "s");
  }
  int32_t dim1 = sym->dim1, dim2 = dims == 2 ? sym->dim2 : 1;
  if (dims == 2 && (subs[1] < 1 || subs[1] > dim2)) {
    ReportError(E_RANGE, "Array '%s' subscript two: %d is out of range %d to %d", name, subs[1], 1, dim2);
  }
  if (subs[0] < 1 || subs[0] > dim1) {
    ReportError(E_RANGE, "Array '%s' subscript%s: %d is out of range %d to %d", name,
                dims == 2 ? " one" : "", subs[0], 1, dim1);
  }
  size_t pos = static_cast<size_t>(subs[0] - 1) * static_cast<size_t>(dim2) +
               static_cast<size_t>(dims == 2 ? subs[1] - 1 : 0);
  char* base = static_cast<char*>(sym->value.p);
  switch (sym->type) {
    case T_REAL_ARRAY: case T_REAL_MAT: PushValue(Ref(T_REAL_PTR, base + pos * 8)); return;
    case T_FLOAT_ARRAY: case T_FLOAT_MAT: PushValue(Ref(T_FLOAT_PTR, base + pos * 4)); return;
    case T_INT_ARRAY: case T_INT_MAT: PushValue(Ref(T_INT_PTR, base + pos * 4)); return;
    case T_SHORT_ARRAY: case T_SHORT_MAT: PushValue(Ref(T_SHORT_PTR, base + pos * 2)); return;
    case T_USHORT_ARRAY: case T_USHORT_MAT: PushValue(Ref(T_USHORT_PTR, base + pos * 2)); return;
    case T_CHAR_ARRAY: case T_CHAR_MAT: PushValue(Ref(T_CHAR_PTR, base + pos)); return;
    case T_UCHAR_ARRAY: case T_UCHAR_MAT: PushValue(Ref(T_UCHAR_PTR, base + pos)); return;
    case T_STRING_ARRAY:
    case T_STRING_MAT:
      PushValue(Ref(T_STRING, base + pos * static_cast<size_t>(sym->length + 1), sym->length));
      return;
    default: {
      char** element = reinterpret_cast<char**>(base) + pos;
      PushValue(Ref(T_STRING_PTR, element, *element ? static_cast<int32_t>(strlen(*element)) : 0));
      return;
    }
  }
}

}  // namespace bi
