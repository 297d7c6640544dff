/*
 * Turns the broker's XML answer into a MethodResponse. The parser walks down to METHODRESPONSE,
 * checks the method name, and then takes either the ERROR branch or the values. Values are
 * rendered as text by element kind, and references go through ObjectPath so that they print in the
 * same form the command line accepts. The helpers treat absent elements and attributes as empty,
 * which leaves the decision about what is an error to the parser at the end.
 */
#include "invoke_method/InvokeResponse.h"

#include <tinyxml.h>

#include <cstring>

#include "cimclient/CimXml.h"
#include "invoke_method/ObjectPath.h"

namespace ZARN {
namespace Invoke {

namespace {

// CIM names are compared without regard to case. A missing attribute arrives as null and matches
// nothing.
bool sameName(const char* a, const std::string& b) {
  return a != nullptr && strcasecmp(a, b.c_str()) == 0;
}

// A missing attribute and an empty one give the same result.
std::string attribute(const TiXmlElement* element, const char* name) {
  const char* value = element->Attribute(name);
  return value != nullptr ? std::string(value) : std::string();
}

const TiXmlElement* firstChild(const TiXmlElement* element, const char* name) {
  return element != nullptr ? element->FirstChildElement(name) : nullptr;
}

// Joins the direct text children, since TinyXML can split content into several nodes, for example
// around a comment. Text inside nested elements is not included.
std::string textOf(const TiXmlElement* element) {
  std::string text;
  for (const TiXmlNode* node = element->FirstChild(); node != nullptr; node = node->NextSibling())
    if (const TiXmlText* piece = node->ToText()) text += piece->Value();
  return text;
}

// Segments "root" and "cimv2" give "root/cimv2"; a null element gives an empty namespace.
std::string namespaceOf(const TiXmlElement* localNamespacePath) {
  std::string nameSpace;
  if (localNamespacePath == nullptr) return nameSpace;
  for (const TiXmlElement* segment = localNamespacePath->FirstChildElement("NAMESPACE");
       segment != nullptr; segment = segment->NextSiblingElement("NAMESPACE")) {
    if (!nameSpace.empty()) nameSpace += '/';
    nameSpace += attribute(segment, "NAME");
  }
  return nameSpace;
}

// Declared ahead because it and readInstanceName call each other: a key can be a reference whose
// target has keys of its own.
std::string referenceText(const TiXmlElement* reference);

void readInstanceName(const TiXmlElement* instanceName, ObjectPath& path) {
  path.className = attribute(instanceName, "CLASSNAME");
  for (const TiXmlElement* binding = instanceName->FirstChildElement("KEYBINDING");
       binding != nullptr; binding = binding->NextSiblingElement("KEYBINDING")) {
    KeyBinding key;
    key.name = attribute(binding, "NAME");
    if (const TiXmlElement* value = binding->FirstChildElement("KEYVALUE")) {
      key.value = textOf(value);
      std::string type = attribute(value, "VALUETYPE");
      // Any other VALUETYPE, or none, leaves the type that KeyBinding starts with.
      if (type == "boolean") key.type = KeyType::Boolean;
      if (type == "numeric") key.type = KeyType::Numeric;
    } else if (const TiXmlElement* ref = binding->FirstChildElement("VALUE.REFERENCE")) {
      key.value = referenceText(ref);
    }
    path.keys.push_back(key);
  }
}

// A VALUE.REFERENCE as an object path.
std::string referenceText(const TiXmlElement* reference) {
  const TiXmlElement* target = reference->FirstChildElement();
  if (target == nullptr) return std::string();
  ObjectPath path;
  const std::string& kind = target->ValueStr();
  // A bare CLASSNAME or INSTANCENAME is used as it is; the path wrappers below replace this with
  // the name element inside them.
  const TiXmlElement* name = target;  // CLASSNAME or INSTANCENAME
  if (kind == "CLASSPATH" || kind == "INSTANCEPATH") {
    // firstChild passes null along, so a missing NAMESPACEPATH just leaves host and namespace
    // empty.
    const TiXmlElement* namespacePath = firstChild(target, "NAMESPACEPATH");
    if (const TiXmlElement* host = firstChild(namespacePath, "HOST")) path.host = textOf(host);
    path.nameSpace = namespaceOf(firstChild(namespacePath, "LOCALNAMESPACEPATH"));
    name = target->FirstChildElement(kind == "CLASSPATH" ? "CLASSNAME" : "INSTANCENAME");
  } else if (kind == "LOCALCLASSPATH" || kind == "LOCALINSTANCEPATH") {
    path.nameSpace = namespaceOf(target->FirstChildElement("LOCALNAMESPACEPATH"));
    name = target->FirstChildElement(kind == "LOCALCLASSPATH" ? "CLASSNAME" : "INSTANCENAME");
  }
  if (name == nullptr) return std::string();
  if (name->ValueStr() == "CLASSNAME")
    path.className = attribute(name, "NAME");
  else if (name->ValueStr() == "INSTANCENAME")
    readInstanceName(name, path);
  return formatObjectPath(path, true);
}

// Renders the elements of an array with commas between them; an element of another kind becomes
// NULL. With item "VALUE", the children VALUE a, VALUE.NULL, VALUE b give "a,NULL,b".
std::string joined(const TiXmlElement* array, const char* item,
                   std::string (*render)(const TiXmlElement*)) {
  std::string text;
  // A flag rather than a test for empty text, because an empty first element must still be
  // followed by its comma: "" and "b" give ",b".
  bool first = true;
  for (const TiXmlElement* element = array->FirstChildElement(); element != nullptr;
       element = element->NextSiblingElement()) {
    if (!first) text += ',';
    first = false;
    text += element->ValueStr() == item ? render(element) : std::string("NULL");
  }
  return text;
}

// The value held by a RETURNVALUE or PARAMVALUE element.
void readValue(const TiXmlElement* holder, ReturnedValue& value) {
  const TiXmlElement* content = holder->FirstChildElement();
  // An empty holder means null. Otherwise the flag is cleared here, and VALUE.NULL sets it again
  // below.
  value.null = content == nullptr;
  if (content == nullptr) return;
  const std::string& kind = content->ValueStr();
  if (kind == "VALUE") {
    value.text = textOf(content);
  } else if (kind == "VALUE.ARRAY") {
    value.text = joined(content, "VALUE", textOf);
  } else if (kind == "VALUE.REFERENCE") {
    value.text = referenceText(content);
  } else if (kind == "VALUE.REFARRAY") {
    value.text = joined(content, "VALUE.REFERENCE", referenceText);
  } else if (kind == "CLASSNAME") {
    value.text = attribute(content, "NAME");
  } else if (kind == "INSTANCENAME") {
    ObjectPath path;
    readInstanceName(content, path);
    value.text = formatObjectPath(path, false);
  } else if (kind == "INSTANCE" || kind == "CLASS") {
    value.text = kind == "INSTANCE" ? "instance of " + attribute(content, "CLASSNAME")
                                    : "class " + attribute(content, "NAME");
  } else if (kind == "VALUE.NULL") {
    value.null = true;
  } else {
    // An unknown kind shows its element name instead of failing the whole response.
    value.text = kind;
  }
}

}  // namespace

bool parseInvokeMethodResponse(const std::string& body, const std::string& method,
                               MethodResponse& response, std::string& error) {
  // Starts from a fresh result, so nothing from an earlier use of the object remains.
  response = MethodResponse();
  TiXmlDocument document;
  if (!CimClient::parseCimDocument(body, document, error)) return false;
  const TiXmlElement* root = document.RootElement();
  // Any missing level yields null, so one check covers the whole chain.
  const TiXmlElement* methodResponse =
      firstChild(firstChild(firstChild(root, "MESSAGE"), "SIMPLERSP"), "METHODRESPONSE");
  if (methodResponse == nullptr) {
    error = "the response holds no METHODRESPONSE";
    return false;
  }
  if (!sameName(methodResponse->Attribute("NAME"), method)) {
    error = "the response answers method \"" + attribute(methodResponse, "NAME") +
            "\", not \"" + method + "\"";
    return false;
  }
  // ERROR decides the outcome before any value is read. The refused flag is set only once the code
  // could be read, so a false return leaves it unset.
  if (const TiXmlElement* refusal = methodResponse->FirstChildElement("ERROR")) {
    if (!CimClient::readCimError(*refusal, response.errorCode, response.errorDescription)) {
      error = "the ERROR of the response has no numeric CODE";
      return false;
    }
    response.refused = true;
    return true;
  }
  // Without a RETURNVALUE the result keeps its defaults: null, with empty text.
  if (const TiXmlElement* returned = methodResponse->FirstChildElement("RETURNVALUE"))
    readValue(returned, response.returnValue);
  for (const TiXmlElement* param = methodResponse->FirstChildElement("PARAMVALUE");
       param != nullptr; param = param->NextSiblingElement("PARAMVALUE")) {
    ReturnedValue out;
    out.name = attribute(param, "NAME");
    readValue(param, out);
    response.outParameters.push_back(out);
  }
  return true;
}

}  // namespace Invoke
}  // namespace ZARN
