// Checks that keep the generated classes' layout honest.
//
// A class inherits its base's feature descriptions as they are, offsets
// included, so every inherited member must sit where it sits in the base,
// with the same type. The generated tables of each class state that for
// their base's members, so a generator that put a member in the wrong place
// stops the build.
#ifndef ZARN_CORE_CLASSLAYOUT_H
#define ZARN_CORE_CLASSLAYOUT_H

#include <cstddef>
#include <type_traits>

#define ZARN_SAME_MEMBER(CLASS, BASE, MEMBER)                                               \
  static_assert(offsetof(CLASS, MEMBER) == offsetof(BASE, MEMBER),                          \
                #CLASS "::" #MEMBER " is not where " #BASE " keeps it");                    \
  static_assert(std::is_same<decltype(CLASS::MEMBER), decltype(BASE::MEMBER)>::value,       \
                #CLASS "::" #MEMBER " has another type than in " #BASE)

#endif
