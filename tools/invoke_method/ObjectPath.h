// CIM object paths in the text form that clients and brokers print:
//
//   [//host[:port]/]namespace:ClassName[.Key="value",Other=42,Flag=TRUE]
//
// A path without keys names a class (the target of a static method); a path
// with keys names an instance. String key values are double-quoted, with '\"'
// and '\\' standing for a quote and a backslash; numbers and booleans are
// written plain.
//
// The parser is a pure function of its text, so it can be tested and fuzzed
// on its own.
#ifndef ZARN_TOOLS_INVOKE_METHOD_OBJECTPATH_H
#define ZARN_TOOLS_INVOKE_METHOD_OBJECTPATH_H

#include <string>
#include <vector>

namespace ZARN {
namespace Invoke {

// The key value kinds of CIM-XML (KEYVALUE's VALUETYPE).
enum class KeyType { String, Boolean, Numeric };

struct KeyBinding {
  std::string name;
  std::string value;  // unescaped; booleans as "TRUE" or "FALSE"
  KeyType type = KeyType::String;
};

struct ObjectPath {
  std::string host;       // "host" or "host:port" as written; empty when absent
  std::string nameSpace;  // "root/cimv2"
  std::string className;
  std::vector<KeyBinding> keys;  // in the order written; empty for a class

  bool isClass() const { return keys.empty(); }
};

// Parses `text` (blanks around it are ignored). On failure `path` is left in
// an unspecified state and `error` says what is wrong and where.
bool parseObjectPath(const std::string& text, ObjectPath& path, std::string& error);

// The printed form of `path`, host part included when `withHost` and the path
// has one; a path without a namespace (as a broker may return one) is printed
// from its class name on. Parsing the result of a parsed path gives it back.
std::string formatObjectPath(const ObjectPath& path, bool withHost = true);

// True when `name` is a CIM element name (class, property, method or key
// name): a letter, an underscore or a non-ASCII byte, then also digits.
bool isCimName(const std::string& name);

}  // namespace Invoke
}  // namespace ZARN

#endif
