// Class descriptions as the host knows them from the MOF files: what
// GetClass shows, and the declared types that untyped values in requests are
// converted to.
#ifndef ZARN_CIMXML_CIMCLASS_H
#define ZARN_CIMXML_CIMCLASS_H

#include <string>
#include <vector>

#include "zarn/host/CimValue.h"
#include "zcmpi/types.h"

namespace ZARN {
namespace CimXml {

// A qualifier and its value: boolean TRUE when the MOF names it without a
// value ([Key]), otherwise the value given ([In(false)], [Override("Name")]).
struct Qualifier {
  std::string name;
  Host::CimValue value;
};

using QualifierList = std::vector<Qualifier>;

// The qualifier of that name, or null.
const Qualifier* findQualifier(const QualifierList& qualifiers, const std::string& name);
// Whether the qualifier is present with the boolean value TRUE.
bool qualifierIsTrue(const QualifierList& qualifiers, const std::string& name);

// The type of a property or parameter: a CMPI type code without the array
// bit, whether it is an array, and for references the class referred to.
struct FeatureType {
  CMPIType type = CMPI_null;
  bool array = false;
  std::string referenceClass;

  // The full CMPI type code, CMPI_ARRAY set for arrays.
  CMPIType cmpiType() const { return array ? static_cast<CMPIType>(type | CMPI_ARRAY) : type; }
};

struct ParameterDecl {
  std::string name;
  FeatureType type;
  QualifierList qualifiers;

  // In is the default of a parameter; Out must be asked for.
  bool isIn() const;
  bool isOut() const;
};

struct PropertyDecl {
  std::string name;
  FeatureType type;
  QualifierList qualifiers;
  // The default value, a null of the property's type when there is none.
  Host::CimValue defaultValue;
  // Set by the repository: the class that declares (or overrides) it, and
  // whether it came down from a base class unchanged.
  std::string classOrigin;
  bool propagated = false;

  bool isKey() const { return qualifierIsTrue(qualifiers, "Key"); }
};

struct MethodDecl {
  std::string name;
  CMPIType returnType = CMPI_uint32;
  QualifierList qualifiers;
  std::vector<ParameterDecl> parameters;
  std::string classOrigin;
  bool propagated = false;

  bool isStatic() const { return qualifierIsTrue(qualifiers, "Static"); }
  const ParameterDecl* parameter(const std::string& name) const;
};

// A class as one MOF declaration gives it: only what it adds to its base.
struct ClassDecl {
  std::string name;
  std::string superClass;
  QualifierList qualifiers;
  std::vector<PropertyDecl> properties;
  std::vector<MethodDecl> methods;
  // Where it was declared, for messages ("file:line").
  std::string origin;
};

// A class with everything it inherits: its base's properties in the base's
// order (an override keeping the place of what it overrides), then its own;
// the same for methods.
struct CimClass {
  std::string name;
  std::string superClassName;
  const CimClass* superClass = nullptr;
  QualifierList qualifiers;
  std::vector<PropertyDecl> properties;
  std::vector<MethodDecl> methods;

  const PropertyDecl* property(const std::string& name) const;
  const MethodDecl* method(const std::string& name) const;
  bool isAbstract() const { return qualifierIsTrue(qualifiers, "Abstract"); }
  // This class or one of its ancestors has the name.
  bool isA(const std::string& className) const;
};

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_CIMCLASS_H
