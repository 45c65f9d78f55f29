"""The hand-free count sees frees and returns where the code has them, and only there.

Run as: hand_free_test.py <hand_frees.py>
"""
import importlib.util
import sys

spec = importlib.util.spec_from_file_location("hand_frees", sys.argv[1])
hand_frees = importlib.util.module_from_spec(spec)
spec.loader.exec_module(hand_frees)

SOURCE = r'''
#define DROP(o) o->free()
// a->free(); return in a comment
namespace n {
struct S {
  int inside(Obj* a, Obj* b) const {
    if (!a) { b->free(); return 1; }
    a->free(); b->free();
    return 0;
  }
};
}
Thing::Thing(int x) : a_(x), b_(x) {
  x_->free();
}
int quoted(Obj* a) {
  const char* s = "b->free(); return";
  auto drop = [&](Obj* o) { if (o) o->free(); return 0; };
  drop(a);
  while (a) { a->free(); }
  return R"(x->free())" != nullptr;
}
int table[] = {1, 2};
'''

EXPECTED = [
    (6, 3, 2),  # a member function defined in its class
    (13, 1, 0),  # a constructor with its initialisers
    (16, 2, 2),  # a lambda counts with its function; strings, raw strings and comments do not
]

found = hand_frees.functions(hand_frees.strip(SOURCE))
if found != EXPECTED:
    sys.exit("found %s, expected %s" % (found, EXPECTED))
print("ok")
