// Interned texts shared by the parse trees: names, string constants and remarks, each held once
// with a count of its users.
#include <cstdio>
#include <cstring>

#include "script/interp.h"

namespace bi {

struct bi_interned {
  bi_interned* next;
  int32_t count;
};

namespace {

char* TextOf(bi_interned* node) { return reinterpret_cast<char*>(node + 1); }

// HashName can return a negative number when its hash is 0x80000000; the unsigned cast keeps the
// index within the chains.
int Chain(const char* text) { return static_cast<int>(static_cast<uint32_t>(HashName(text)) % kChains); }

}  // namespace

// Callers share the returned text and must not change it, since its content selects the chain.
// Each call needs one FreeString.
char* InternString(const char* text) {
  int k = Chain(text);
  for (bi_interned* n = BIC->strings[k]; n; n = n->next) {
    if (strcmp(TextOf(n), text) == 0) {
      n->count++;
      return TextOf(n);
    }
  }
  size_t len = strlen(text);
  // One block holds the node and, right behind it, the text with its terminator.
  bi_interned* node = static_cast<bi_interned*>(Alloc(sizeof(bi_interned) + len + 1));
  if (!node) {
    BIC->out_of_memory = 1;
    return nullptr;
  }
  node->count = 1;
  memcpy(TextOf(node), text, len + 1);
  node->next = BIC->strings[k];
  BIC->strings[k] = node;
  return TextOf(node);
}

void FreeString(char* text) {
  if (!text) {
    fprintf(stderr, "FreeString NULL\n");
    return;
  }
  for (bi_interned** link = &BIC->strings[Chain(text)]; *link; link = &(*link)->next) {
    bi_interned* n = *link;
    // Compares addresses, not contents: an equal text from elsewhere is ignored.
    if (TextOf(n) != text) continue;
    if (--n->count <= 0) {
      *link = n->next;
      Free(n);
    }
    return;
  }
}

// Ignores the counts, so no interned pointer may be used afterwards.
void FreeInternedStrings() {
  for (int k = 0; k < kChains; ++k) {
    while (bi_interned* n = BIC->strings[k]) {
      BIC->strings[k] = n->next;
      Free(n);
    }
  }
}

}  // namespace bi
