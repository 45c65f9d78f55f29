// The symbol table of a session: variables, labels and file IDs, in 128 hashed chains.
#include <cstring>

#include "core/errors.h"
#include "script/interp.h"

namespace bi {
namespace {

int SymbolChain(const char* name) { return static_cast<int>(static_cast<uint32_t>(HashName(name)) % kChains); }

bool OwnsStorage(int32_t type) {
  switch (type) {
    case T_STRING:
    case T_REAL_ARRAY:
    case T_REAL_MAT:
    case T_INT_ARRAY:
    case T_INT_MAT:
    case T_STRING_ARRAY:
    case T_STRING_MAT:
      return true;
    default:
      return false;
  }
}

}  // namespace

int32_t HashName(const char* text) {
  uint32_t h = 0;
  for (const char* p = text; *p; ++p) {
    int32_t c = static_cast<signed char>(*p);
    h = static_cast<uint32_t>(c) + 2u * h;
  }
  int32_t v = static_cast<int32_t>(h);
  return v < 0 ? static_cast<int32_t>(0u - h) : v;
}

bi_symbol* NewVariable(const char* name) {
  if (strchr(name, '.')) ReportError(E_FATAL, "Undefined special variable '%s'", name);
  bi_symbol* sym = static_cast<bi_symbol*>(AllocZero(sizeof(bi_symbol)));
  char* copy = sym ? CopyText(name) : nullptr;
  if (!copy) {
    Free(sym);
    ReportError(E_FATAL, "Out of memory.");
  }
  sym->name = copy;
  sym->channel.serial_port = -1;
  int k = SymbolChain(name);
  sym->next = BIC->symbols[k];
  BIC->symbols[k] = sym;
  return sym;
}

bi_symbol* FindVariable(const char* name) {
  if (!name) return nullptr;
  for (bi_symbol* s = BIC->symbols[SymbolChain(name)]; s; s = s->next) {
    if (strcmp(s->name, name) == 0) return s;
  }
  return nullptr;
}

// Counts removals of symbols; a node's remembered symbol is valid only in the generation it
// was found in. It starts above 0, the generation of a node never searched.
thread_local uint32_t g_symbol_generation = 1;

bi_symbol* FindNodeVariable(const bi_node* name_node) {
  if (name_node->cached_generation == g_symbol_generation) return name_node->cached_symbol;
  bi_symbol* sym = FindVariable(Slots(name_node)[0].text);
  if (sym) {
    name_node->cached_symbol = sym;
    name_node->cached_generation = g_symbol_generation;
  }
  return sym;
}

bi_symbol* ImplicitVariable(const bi_node* name_node) {
  const char* name = Slots(name_node)[0].text;
  if (!name) ReportError(E_INTERNAL, "Cannot do '%s' yet.", OpName(name_node->op));
  if (name_node->op == OP_ID || name_node->op == OP_INTID) {
    bi_symbol* sym = NewVariable(name);
    if (name_node->op == OP_ID) {
      sym->type = T_REAL_VAR;
      sym->value.d = 0.0;
    } else {
      sym->type = T_INT_VAR;
      sym->value.i = 0;
    }
    return sym;
  }
  char* text = static_cast<char*>(AllocZero(kStringVarDefault + 1));
  if (!text) ReportError(E_FATAL, "Out of memory.");
  bi_symbol* sym;
  try {
    sym = NewVariable(name);
  } catch (...) {
    Free(text);
    throw;
  }
  sym->type = T_STRING;
  sym->length = kStringVarDefault;
  sym->value.s = text;
  return sym;
}

void FreeVariable(bi_symbol* sym) {
  int err = 0;
  if (++g_symbol_generation == 0) g_symbol_generation = 1;
  if (sym->type == T_FILE) {
    bi_channel* ch = &sym->channel;
    if (ch->stream) {
      fclose(ch->stream);
      ch->stream = nullptr;
    } else if (ch->serial_port != -1) {
      err = HostSerialClose(&ch->serial_port);
    }
    ch->serial_port = -1;
    ch->column = 0;
  } else if (OwnsStorage(sym->type)) {
    Free(sym->value.p);
  }
  Free(sym->name);
  Free(sym);
  if (err) ReportError(E_SERIAL, "Error closing serial port: %s", tb_err_name(err));
}

void FreeVariables() {
  // A failure to release a serial port is reported, but every symbol is removed all the same;
  // no script handler may divert the report while the table is taken down.
  bi_node* handler = BIC->error_handler;
  BIC->error_handler = nullptr;
  for (int k = 0; k < kChains; ++k) {
    while (bi_symbol* sym = BIC->symbols[k]) {
      BIC->symbols[k] = sym->next;
      try {
        FreeVariable(sym);
      } catch (const bi_stmt_exit&) {
      }
    }
  }
  BIC->error_handler = handler;
}

void ClearVariables() { FreeVariables(); }

}  // namespace bi
