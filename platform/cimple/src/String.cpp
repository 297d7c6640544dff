/*
 * Compares C strings ignoring the case of A to Z, independent of locale; null counts as the empty
 * string.
 */
#include "cimple/String.h"

namespace cimple {

namespace {
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool eqi(const char* a, const char* b) {
  if (!a) a = "";
  if (!b) b = "";
  for (; *a && *b; ++a, ++b) {
    if (lower(*a) != lower(*b)) return false;
  }
  return *a == *b;
}

}  // namespace cimple
