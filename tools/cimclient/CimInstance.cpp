/*
 * Turns parsed INSTANCE and INSTANCENAME elements into plain values that no longer depend on the
 * XML document. The two readers fill separate parts of one CimInstance, keys in one and properties
 * in the other, so they can run in either order on the same object. Lookups then work on the
 * stored text.
 */
#include "cimclient/CimInstance.h"

#include <strings.h>
#include <tinyxml.h>

namespace ZARN {
namespace CimClient {

namespace {

std::string attribute(const TiXmlElement& element, const char* name) {
  const char* value = element.Attribute(name);
  return value != nullptr ? std::string(value) : std::string();
}

std::string textOf(const TiXmlElement& element) {
  std::string text;
  for (const TiXmlNode* node = element.FirstChild(); node != nullptr; node = node->NextSibling())
    if (const TiXmlText* piece = node->ToText()) text += piece->Value();
  return text;
}

}  // namespace

const CimProperty* CimInstance::find(const std::string& name) const {
  // With duplicate names the first in document order wins. The pointer refers into `properties`
  // and is valid only until that vector changes.
  for (const CimProperty& property : properties)
    if (strcasecmp(property.name.c_str(), name.c_str()) == 0) return &property;
  return nullptr;
}

std::string CimInstance::text(const std::string& name) const {
  const CimProperty* property = find(name);
  // An array keeps its elements in `values`, so its text is empty here even when it is not null.
  return property != nullptr && !property->null ? property->value : std::string();
}

void readInstanceName(const TiXmlElement& element, CimInstance& instance) {
  instance.keys.clear();
  // A class name already read from the instance itself is kept; this one only fills a gap.
  if (instance.className.empty()) instance.className = attribute(element, "CLASSNAME");
  for (const TiXmlElement* binding = element.FirstChildElement("KEYBINDING"); binding != nullptr;
       binding = binding->NextSiblingElement("KEYBINDING")) {
    CimKey key;
    key.name = attribute(*binding, "NAME");
    if (const TiXmlElement* value = binding->FirstChildElement("KEYVALUE")) {
      key.value = textOf(*value);
      key.valueType = attribute(*value, "VALUETYPE");
      if (key.valueType.empty()) key.valueType = "string";
    }
    instance.keys.push_back(key);
  }
}

bool readInstance(const TiXmlElement& element, CimInstance& instance, std::string& error) {
  if (element.ValueStr() != "INSTANCE") {
    error = "the response returns " + element.ValueStr() + ", not an instance";
    return false;
  }
  instance.className = attribute(element, "CLASSNAME");
  instance.properties.clear();
  for (const TiXmlElement* item = element.FirstChildElement(); item != nullptr;
       item = item->NextSiblingElement()) {
    const std::string& kind = item->ValueStr();
    // Other children, such as qualifiers, are passed over without an error.
    if (kind != "PROPERTY" && kind != "PROPERTY.ARRAY" && kind != "PROPERTY.REFERENCE") continue;
    CimProperty property;
    property.name = attribute(*item, "NAME");
    property.type = kind == "PROPERTY.REFERENCE" ? "reference" : attribute(*item, "TYPE");
    property.array = kind == "PROPERTY.ARRAY";
    if (property.array) {
      if (const TiXmlElement* array = item->FirstChildElement("VALUE.ARRAY")) {
        property.null = false;
        for (const TiXmlElement* v = array->FirstChildElement("VALUE"); v != nullptr;
             v = v->NextSiblingElement("VALUE"))
          property.values.push_back(textOf(*v));
      }
    } else if (const TiXmlElement* value = item->FirstChildElement("VALUE")) {
      // Null is the default and ends only when a value element is present, so an empty VALUE is an
      // empty text, not null.
      property.null = false;
      property.value = textOf(*value);
    } else if (item->FirstChildElement("VALUE.REFERENCE") != nullptr) {
      // A reference is only marked as present; its target is not read, so text() gives an empty
      // string for it.
      property.null = false;
    }
    instance.properties.push_back(std::move(property));
  }
  return true;
}

}  // namespace CimClient
}  // namespace ZARN
