// Static type checks, run by the parser on each node it builds: the value type of the node,
// comparisons and assignments of strings turned into their string operators, operand types of
// the operators and each built-in call against its signature. A failed check prints one
// message and answers none, and the parser fails the line.
#include "script/interp.h"

namespace bi {
namespace {

// The variable, pointer and array codes of the type table are not numeric here, even where their
// base is Real or Integer.
bool IsNumeric(int32_t t) { return t == T_REAL || t == T_INTEGER; }


const char* Name(int32_t op) { return OpName(op); }

// Gives the common type of two operands, or T_NULL after a message. Integer with Integer stays
// Integer, Integer with Real becomes Real, String with Integer fails. Equal types pass whatever
// they are, so an operator that needs numbers or strings has to test an operand as well.
int32_t MatchTypes(int32_t op, int32_t a, int32_t b) {
  if (a == b) return a;
  if (IsNumeric(a) && IsNumeric(b)) return T_REAL;
  ErrorMsg("Operands of '%s' do not match.", Name(op));
  return T_NULL;
}

bool CheckNumeric(int32_t op, int32_t t) {
  if (IsNumeric(t)) return true;
  ErrorMsg("Operand(s) of '%s' should be numeric.", Name(op));
  return false;
}

bool CheckString(int32_t op, int32_t t) {
  if (t == T_STRING) return true;
  ErrorMsg("Operand(s) of '%s' should be strings.", Name(op));
  return false;
}

bool CheckArgCount(int32_t op, int32_t n, int32_t expected) {
  if (n == expected) return true;
  ErrorMsg(n < expected ? "Too few arguments to function %s" : "Too many arguments to function %s", Name(op));
  return false;
}

// A parameter declared Real or Integer takes either numeric type, T_ANY takes whatever comes, and
// other types must be equal. The position counts from 1 and serves the message.
bool FuncArgCheck(const char* name, int32_t position, int32_t declared, int32_t actual) {
  bool pass = declared == T_ANY || (IsNumeric(declared) ? IsNumeric(actual) : actual == declared);
  if (!pass) {
    ErrorMsg("Function %s arg %d is %s, should be %s", name, position, bi_type_name(actual), bi_type_name(declared));
  }
  return pass;
}

bi_node* FuncCheck(bi_node* node) {
  bool mat = node->op == OP_MAT_FN || node->op == OP_MAT_CALL;
  // A matrix statement, "mat %s = %f", has its target name in front of the keyword row; a plain
  // call starts with the row.
  const bi_keyword* row = Slots(node)[mat ? 1 : 0].row;
  if (!row) return nullptr;
  // In a plain call the slots after the row are the arguments, so a node of four slots has three.
  // A matrix call names its one argument as text.
  int32_t n = mat ? (node->op == OP_MAT_CALL ? 1 : 0) : node->nchild - 1;
  const bi_signature& sig = row->sig;
  if (n < sig.min_args || n > sig.max_args) {
    const char* plural = n > 1 ? "s" : "";
    if (sig.min_args < sig.max_args) {
      ErrorMsg("Function %s passed %d arg%s, needs %d to %d", row->name, n, plural, sig.min_args, sig.max_args);
    } else {
      ErrorMsg("Function %s passed %d arg%s, needs %d", row->name, n, plural, sig.min_args);
    }
    return nullptr;
  }
  if (mat) {
    // A matrix name has no node whose type could be asked for, so the argument is taken as Real.
    if (n == 1 && !FuncArgCheck(row->name, 1, sig.arg_types[0], T_REAL)) return nullptr;
    if (sig.result != T_REAL) {
      ErrorMsg("MAT function %s does not return Real", row->name);
      return nullptr;
    }
    node->vtype = T_REAL;
    return node;
  }
  // The walk runs from the last argument to the first, so of two wrong arguments the later one is
  // reported.
  for (int32_t k = n; k >= 1; --k) {
    bi_node* arg = Child(node, k);
    if (!arg) {
      ErrorMsg("Function %s arg %d is invalid", row->name, k);
      return nullptr;
    }
    // The type found is stored in the argument, where the next TypeOf stops at once.
    if (!arg->vtype) arg->vtype = TypeOf(arg);
    if (!FuncArgCheck(row->name, k, sig.arg_types[k - 1], arg->vtype)) return nullptr;
  }
  node->vtype = sig.result;
  return node;
}

bi_node* CheckFor(bi_node* node) {
  static const char* const which[] = {"initial", "final", "step"};
  for (int k = 1; k <= 3; ++k) {
    // Slot 0 holds the name of the loop variable, so the values are children 1 to 3 and which[k -
    // 1] names the failing one. A missing step is allowed.
    const bi_node* value = Child(node, k);
    if (k == 3 && !value) break;
    if (!IsNumeric(TypeOf(value))) {
      ErrorMsg("%s value should be numeric.", which[k - 1]);
      return nullptr;
    }
  }
  return node;
}

}  // namespace

// A stored vtype wins over the operator. A null node answers T_REAL, and an operator not listed
// here answers T_NULL.
int32_t TypeOf(const bi_node* node) {
  // Operators that take the type of their first child are followed down iteratively.
  while (node) {
    if (node->vtype) return node->vtype;
    switch (node->op) {
      case OP_AND: case OP_OR: case OP_EQ: case OP_GE: case OP_GT: case OP_LE: case OP_LT:
      case OP_NE: case OP_STR_EQ: case OP_STR_GE: case OP_STR_GT: case OP_STR_NE: case OP_STR_LE:
      case OP_STR_LT:
        return T_BOOLEAN;
      case OP_ASSIGN: case OP_DIVIDE: case OP_MINUS: case OP_TIMES: case OP_PLUS: case OP_POWER:
      case OP_NOT: case OP_PAREN: case OP_SUBSCRIPT1: case OP_SUBSCRIPT2: case OP_SUBSCRIPT3:
        node = Child(node, 0);
        continue;
      case OP_CONCAT:
        return T_STRING;
      case OP_NEGATE: case OP_DET: case OP_DOT: case OP_SUM:
        return T_REAL;
      default:
        return T_NULL;
    }
  }
  return T_REAL;
}

// Answers the same node, typed and perhaps with another operator, or null when a check fails. A
// rejected node is not freed here. The operands should have been through this check already, since
// their stored types are what TypeOf reads first.
bi_node* TypeCheck(bi_node* node) {
  if (!node) return node;
  int32_t op = node->op;
  // Call, loop and matrix nodes hold no operand node in their first slot.
  bool first_is_operand = !(op >= OP_FN0 && op <= OP_FN9) && op != OP_FOR && op != OP_FOR_INT &&
                          op != OP_MAT_FN && op != OP_MAT_CALL;
  int32_t l = first_is_operand ? TypeOf(Child(node, 0)) : T_NULL;
  switch (op) {
    case OP_AND:
    case OP_OR: {
      int32_t r = TypeOf(Child(node, 1));
      if (l != T_BOOLEAN || r != T_BOOLEAN) {
        ErrorMsg(l != T_BOOLEAN ? "Left operand of %s should be boolean." : "Right operand of %s should be boolean.", Name(op));
        return nullptr;
      }
      node->vtype = T_BOOLEAN;
      return node;
    }
    case OP_ASSIGN:
      if (!MatchTypes(op, l, TypeOf(Child(node, 1)))) return nullptr;
      // The operator changes only after the types matched, so a mismatch message names the one
      // that was written.
      if (l == T_STRING) node->op = StringCompareOp(op);
      return node;
    case OP_CONCAT: {
      int32_t t = MatchTypes(op, l, TypeOf(Child(node, 1)));
      if (!t || !CheckString(op, l)) return nullptr;
      node->vtype = T_STRING;
      return node;
    }
    case OP_DIVIDE: case OP_DIV: case OP_MINUS: case OP_MOD: case OP_TIMES: case OP_POWER: {
      node->vtype = MatchTypes(op, l, TypeOf(Child(node, 1)));
      // MatchTypes lets two strings through, so the left type is tested too. The right one needs
      // no test: what matches a number is a number. Two integers give an Integer node, for
      // division as well.
      if (!node->vtype || !CheckNumeric(op, l)) return nullptr;
      return node;
    }
    case OP_PLUS:
      node->vtype = MatchTypes(op, l, TypeOf(Child(node, 1)));
      return node->vtype ? node : nullptr;
    case OP_EQ: case OP_GE: case OP_GT: case OP_LE: case OP_LT: case OP_NE:
      if (!MatchTypes(op, l, TypeOf(Child(node, 1)))) return nullptr;
      if (l == T_STRING) node->op = StringCompareOp(op);
      node->vtype = T_BOOLEAN;
      return node;
    case OP_NOT:
    case OP_NEGATE:
      if (!CheckArgCount(op, node->nchild - 1, 0) || !CheckNumeric(op, l)) return nullptr;
      node->vtype = l;
      return node;
    case OP_FOR:
    case OP_FOR_INT:
      return CheckFor(node);
    case OP_IF:
      if (l != T_BOOLEAN) {
        ErrorMsg("Condition in 'if' should be boolean.");
        return nullptr;
      }
      return node;
    case OP_SUBSTR_P:
    case OP_SUBSTR_N:
      // The forms with two positions check the second one here and then share the checks of the
      // simple form.
      if (!CheckNumeric(op, TypeOf(Child(node, 2)))) return nullptr;
      [[fallthrough]];
    case OP_SUBSTR:
      if (!CheckString(op, l) || !CheckNumeric(op, TypeOf(Child(node, 1)))) return nullptr;
      node->vtype = T_STRING;
      return node;
    case OP_MAT_FN:
    case OP_MAT_CALL:
      return FuncCheck(node);
    default:
      if (op >= OP_FN0 && op <= OP_FN9) return FuncCheck(node);
      return node;
  }
}

}  // namespace bi
