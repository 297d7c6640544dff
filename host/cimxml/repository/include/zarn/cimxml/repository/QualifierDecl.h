// A qualifier type declaration as MOF gives it:
//
//   Qualifier Key : boolean = false, Scope(property, reference),
//       Flavor(DisableOverride, ToSubclass);
//
// what a qualifier's value must be, where it may stand, and how it comes
// down to subclasses. GetQualifier and EnumerateQualifiers answer with
// these.
#ifndef ZARN_CIMXML_QUALIFIERDECL_H
#define ZARN_CIMXML_QUALIFIERDECL_H

#include <string>

#include "zarn/cimxml/repository/CimClass.h"
#include "zarn/host/CimValue.h"

namespace ZARN {
namespace CimXml {

// Where a qualifier may stand, as bits.
enum QualifierScope : unsigned {
  kScopeClass = 1u << 0,
  kScopeAssociation = 1u << 1,
  kScopeIndication = 1u << 2,
  kScopeProperty = 1u << 3,
  kScopeReference = 1u << 4,
  kScopeMethod = 1u << 5,
  kScopeParameter = 1u << 6,
  kScopeAny = (1u << 7) - 1,
};

struct QualifierDecl {
  std::string name;
  // Never a reference.
  FeatureType type;
  // A null of the type when the declaration gives none.
  Host::CimValue defaultValue;
  unsigned scopes = 0;
  // The flavors, with the defaults of DSP0004: EnableOverride, ToSubclass,
  // not Translatable.
  bool overridable = true;
  bool toSubclass = true;
  bool translatable = false;
  // Where it was declared, for messages ("file:line").
  std::string origin;
};

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_QUALIFIERDECL_H
