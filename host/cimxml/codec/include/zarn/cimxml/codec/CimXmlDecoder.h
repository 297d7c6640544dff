// Reads CIM-XML elements (DSP0201) of a request: namespace paths, object
// paths, values and instances. Values are converted to the types the class
// declares when it is known; a TYPE or PARAMTYPE given on the wire must then
// agree with the declaration. Without a declaration the wire type is used,
// and string when there is none.
//
// Every function returns false with `error` saying what is wrong; a client
// gets that as CIM_ERR_INVALID_PARAMETER.
#ifndef ZARN_CIMXML_CIMXMLDECODER_H
#define ZARN_CIMXML_CIMXMLDECODER_H

#include <string>

#include "zarn/cimxml/repository/CimClass.h"
#include "zarn/cimxml/repository/ClassRepository.h"
#include "zarn/cimxml/codec/XmlElement.h"
#include "zarn/host/CimInstance.h"
#include "zarn/host/CimObjectPath.h"
#include "zarn/host/CimValue.h"

namespace ZARN {
namespace CimXml {

// The element's name is `name`.
bool isElement(const XmlElement* e, const char* name);

// The text of the element's text and CDATA children, joined.
std::string elementText(const XmlElement* e);

// LOCALNAMESPACEPATH: the NAMESPACE names joined with '/'.
bool readLocalNamespacePath(const XmlElement* e, std::string* nameSpace, std::string* error);

// INSTANCENAME into `path` (class and keys; namespace and host untouched).
bool readInstanceName(const XmlElement* e, const ClassRepository& classes,
                      Host::CimObjectPath* path, std::string* error);

// The same, read as a name of class `className` whatever its CLASSNAME
// says.
bool readInstanceNameAs(const XmlElement* e, const std::string& className, const ClassRepository& classes,
                        Host::CimObjectPath* path, std::string* error);

// CLASSPATH, LOCALCLASSPATH, CLASSNAME, INSTANCEPATH, LOCALINSTANCEPATH or
// INSTANCENAME.
bool readObjectPath(const XmlElement* e, const ClassRepository& classes,
                    Host::CimObjectPath* path, std::string* error);

// The value element of a PROPERTY, PARAMVALUE or KEYBINDING (VALUE,
// VALUE.ARRAY, VALUE.REFERENCE, VALUE.REFARRAY, or null for no element at
// all) as a value of the declared type. `wireType` is the TYPE or PARAMTYPE
// attribute, or empty.
bool readDeclaredValue(const XmlElement* valueElement, const FeatureType& declared,
                       const std::string& wireType, const ClassRepository& classes,
                       Host::CimValue* value, std::string* error);

// The same without a declaration: the type comes from `wireType`, or from
// the element (a reference for VALUE.REFERENCE), or is string.
bool readUndeclaredValue(const XmlElement* valueElement, const std::string& wireType,
                         const ClassRepository& classes, Host::CimValue* value,
                         std::string* error);

// INSTANCE into `instance`; its path gets the namespace given and the key
// properties the class declares. Properties the class does not declare are
// refused when the class is known.
bool readInstance(const XmlElement* e, const std::string& nameSpace,
                  const ClassRepository& classes, Host::CimInstance* instance,
                  std::string* error);

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_CIMXMLDECODER_H
