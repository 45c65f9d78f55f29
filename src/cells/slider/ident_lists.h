// The slider cells keep their parameters, attributes and results in lists and find them by ident.
#pragma once
#include <cstring>
#include <vector>

template <class T>
T* find_by_ident(const std::vector<T*>& cells, const char* ident) {
  for (T* c : cells)
    if (std::strcmp(c->identSTR(), ident) == 0) return c;
  return nullptr;
}
