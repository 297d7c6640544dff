// Writes CIM-XML elements (DSP0201) for values, object paths, instances,
// classes and errors, appending to a string.
#ifndef ZARN_CIMXML_CIMXMLENCODER_H
#define ZARN_CIMXML_CIMXMLENCODER_H

#include <string>
#include <vector>

#include "zarn/cimxml/repository/CimClass.h"
#include "zarn/cimxml/repository/QualifierDecl.h"
#include "zarn/host/CimInstance.h"
#include "zarn/host/CimObjectPath.h"
#include "zarn/host/CimValue.h"

namespace ZARN {
namespace CimXml {

// A list of property names a client asked for; null means all properties.
using PropertyFilter = const std::vector<std::string>*;

// VALUE, VALUE.ARRAY, VALUE.REFERENCE or VALUE.REFARRAY; nothing for a null.
void writeValue(std::string& out, const Host::CimValue& value);

// <LOCALNAMESPACEPATH><NAMESPACE NAME="root"/>...</LOCALNAMESPACEPATH>
void writeLocalNamespacePath(std::string& out, const std::string& nameSpace);

// INSTANCENAME with its KEYBINDINGs.
void writeInstanceName(std::string& out, const Host::CimObjectPath& path);

// The content of a VALUE.REFERENCE: INSTANCEPATH, LOCALINSTANCEPATH or
// INSTANCENAME for a path with keys, CLASSPATH, LOCALCLASSPATH or CLASSNAME
// for one without, depending on whether it names a host and a namespace.
void writeReferencePath(std::string& out, const Host::CimObjectPath& path);

struct InstanceFormat {
  // The instance's class, for the declared types of null values and the
  // class origin; may be null.
  const CimClass* cls = nullptr;
  // Only properties this class declares or inherits (DeepInheritance false
  // for an instance of a subclass); null for all.
  const CimClass* onlyPropertiesOf = nullptr;
  PropertyFilter properties = nullptr;
  bool includeClassOrigin = false;
};

void writeInstance(std::string& out, const Host::CimInstance& instance, const InstanceFormat& format);

struct ClassFormat {
  bool localOnly = true;
  bool includeQualifiers = true;
  bool includeClassOrigin = false;
  PropertyFilter properties = nullptr;
};

void writeClass(std::string& out, const CimClass& cls, const ClassFormat& format);

// QUALIFIER.DECLARATION with its SCOPE and default value.
void writeQualifierDeclaration(std::string& out, const QualifierDecl& decl);

// <ERROR CODE="n" DESCRIPTION="..."/>
void writeError(std::string& out, int code, const std::string& description);

// Whether `name` is in the filter (always, for a null filter).
bool passesFilter(PropertyFilter filter, const std::string& name);

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_CIMXMLENCODER_H
