// Types of parse-tree nodes, as the parser needs them while it builds a tree: the value type of
// each checked node, and comparisons and assignments of strings turned into their string
// operators. Refusing ill-typed operands is not done here yet; the evaluator reports a wrong
// operand when the statement runs.
#include "script/interp.h"

namespace bi {
namespace {

bool IsComparison(int32_t op) {
  return op == OP_EQ || op == OP_GE || op == OP_GT || op == OP_LE || op == OP_LT || op == OP_NE;
}

int32_t Common(int32_t a, int32_t b) {
  if (a == b) return a;
  if ((a == T_REAL && b == T_INTEGER) || (a == T_INTEGER && b == T_REAL)) return T_REAL;
  return T_NULL;
}

}  // namespace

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

bi_node* TypeCheck(bi_node* node) {
  if (!node) return node;
  int32_t op = node->op;
  if (op == OP_ASSIGN) {
    if (TypeOf(Child(node, 0)) == T_STRING) node->op = StringCompareOp(op);
  } else if (IsComparison(op)) {
    if (TypeOf(Child(node, 0)) == T_STRING) node->op = StringCompareOp(op);
    node->vtype = T_BOOLEAN;
  } else if (op == OP_AND || op == OP_OR) {
    node->vtype = T_BOOLEAN;
  } else if (op == OP_CONCAT || op == OP_SUBSTR || op == OP_SUBSTR_N || op == OP_SUBSTR_P) {
    node->vtype = T_STRING;
  } else if (op == OP_DIVIDE || op == OP_DIV || op == OP_MINUS || op == OP_MOD || op == OP_TIMES ||
             op == OP_POWER || op == OP_PLUS) {
    node->vtype = Common(TypeOf(Child(node, 0)), TypeOf(Child(node, 1)));
  } else if (op == OP_NOT || op == OP_NEGATE) {
    node->vtype = TypeOf(Child(node, 0));
  } else if (op >= OP_FN0 && op <= OP_FN9) {
    const bi_keyword* row = Slots(node)[0].row;
    node->vtype = row ? row->sig.result : T_NULL;
  } else if (op == OP_MAT_FN || op == OP_MAT_CALL) {
    node->vtype = T_REAL;
  }
  return node;
}

}  // namespace bi
