/*
 * Looks up qualifiers, parameters, properties and methods by scanning their lists with sameName,
 * and answers the In, Out and ancestry questions from such scans. Each lookup returns a pointer
 * into the list it scanned, or null when nothing matches, so the pointer is good only while that
 * list stays unchanged.
 */
#include "zarn/cimxml/repository/CimClass.h"

#include "zarn/cimxml/common/CimName.h"

namespace ZARN {
namespace CimXml {

const Qualifier* findQualifier(const QualifierList& qualifiers, const std::string& name) {
  for (const Qualifier& q : qualifiers) {
    if (sameName(q.name, name)) return &q;
  }
  return nullptr;
}

bool qualifierIsTrue(const QualifierList& qualifiers, const std::string& name) {
  const Qualifier* q = findQualifier(qualifiers, name);
  // Absent, null or non-boolean qualifiers count as false; the checks before asBool() decide that.
  return q != nullptr && q->value.type() == CMPI_boolean && !q->value.isNull() && q->value.asBool();
}

bool ParameterDecl::isIn() const {
  const Qualifier* q = findQualifier(qualifiers, "In");
  // Without an In qualifier a parameter is an input, so one marked only [Out] is both input and
  // output.
  return q == nullptr || (q->value.type() == CMPI_boolean && q->value.asBool());
}

bool ParameterDecl::isOut() const { return qualifierIsTrue(qualifiers, "Out"); }

const ParameterDecl* MethodDecl::parameter(const std::string& parameterName) const {
  for (const ParameterDecl& p : parameters) {
    if (sameName(p.name, parameterName)) return &p;
  }
  return nullptr;
}

const PropertyDecl* CimClass::property(const std::string& propertyName) const {
  for (const PropertyDecl& p : properties) {
    if (sameName(p.name, propertyName)) return &p;
  }
  return nullptr;
}

const MethodDecl* CimClass::method(const std::string& methodName) const {
  for (const MethodDecl& m : methods) {
    if (sameName(m.name, methodName)) return &m;
  }
  return nullptr;
}

bool CimClass::isA(const std::string& className) const {
  // Starts at the class itself, so a class is also a kind of itself; a root's null superClass ends
  // the walk.
  for (const CimClass* c = this; c != nullptr; c = c->superClass) {
    if (sameName(c->name, className)) return true;
  }
  return false;
}

}  // namespace CimXml
}  // namespace ZARN
