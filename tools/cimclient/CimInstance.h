// A CIM instance as a client reads it from a CIM-XML answer: its class, the
// keys of its name (when the answer gave one) and its properties as text.
#ifndef ZARN_TOOLS_CIMCLIENT_CIMINSTANCE_H
#define ZARN_TOOLS_CIMCLIENT_CIMINSTANCE_H

#include <string>
#include <vector>

class TiXmlElement;

namespace ZARN {
namespace CimClient {

struct CimProperty {
  std::string name;
  std::string type;  // the TYPE attribute ("string", "uint16", "datetime", ...); "reference" for references
  bool array = false;
  bool null = true;
  std::string value;                // a scalar's text
  std::vector<std::string> values;  // an array's elements
};

struct CimKey {
  std::string name;
  std::string value;
  std::string valueType;  // "string", "boolean" or "numeric"
};

struct CimInstance {
  std::string className;
  std::vector<CimKey> keys;  // empty when the answer named no path
  std::vector<CimProperty> properties;  // in document order

  // The property called `name` (letter case ignored), null when absent.
  const CimProperty* find(const std::string& name) const;
  // Its text, empty when it is absent or null.
  std::string text(const std::string& name) const;
};

// Reads an INSTANCE element into `instance`. False with `error` when it is
// not one.
bool readInstance(const TiXmlElement& element, CimInstance& instance, std::string& error);

// Reads the keys of an INSTANCENAME element.
void readInstanceName(const TiXmlElement& element, CimInstance& instance);

}  // namespace CimClient
}  // namespace ZARN

#endif
