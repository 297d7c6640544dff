// What a class description file says about one CIM class: its base, its
// qualifiers and the properties and methods it declares itself, in the order
// it declares them. What it inherits is found by ClassTree.
#ifndef ZARN_CLASSGEN_CLASSDESCRIPTION_H
#define ZARN_CLASSGEN_CLASSDESCRIPTION_H

#include <cstdint>
#include <string>
#include <vector>

namespace zarn_classgen {

// The CIM value types, in the order of the framework's type codes.
enum class ValueType {
  kBoolean,
  kUint8,
  kSint8,
  kUint16,
  kSint16,
  kUint32,
  kSint32,
  kUint64,
  kSint64,
  kReal32,
  kReal64,
  kChar16,
  kString,
  kDatetime
};

// The names a value type goes by: in MOF ("uint16"), as the framework's type
// code ("UINT16") and as the framework's C++ scalar type ("uint16", "String").
const char* mofName(ValueType type);
const char* typeCode(ValueType type);
const char* cppName(ValueType type);
// The type of a MOF type name; false when there is none of that name.
bool valueTypeFromMof(const std::string& name, ValueType* type);

struct Parameter {
  int line = 0;
  std::string name;
  bool reference = false;
  std::string referenceClass;  // for a reference: the class it refers to
  ValueType type = ValueType::kString;
  bool array = false;
  bool in = true;  // In unless the description says In(false)
  bool out = false;
  bool required = false;
};

// One value a method returns and what it means (ValueMap and Values).
struct ReturnValue {
  std::uint32_t value = 0;
  std::string meaning;
};

struct Feature {
  enum class Kind { kProperty, kMethod };

  Kind kind = Kind::kProperty;
  int line = 0;
  std::string name;
  ValueType type = ValueType::kString;  // a method's: its return type
  bool overrides = false;

  // Properties.
  bool array = false;
  bool key = false;
  bool read = false;
  bool write = false;
  bool required = false;
  bool embeddedObject = false;  // a string property only
  bool hasDefault = false;
  // The default: the text of a string or datetime, the decimal digits of a
  // number (with its sign), "true" or "false".
  std::string defaultValue;

  // Methods.
  bool isStatic = false;
  std::vector<Parameter> parameters;
  std::vector<ReturnValue> returnValues;

  bool isMethod() const { return kind == Kind::kMethod; }
};

struct ClassDescription {
  std::string file;  // the description file's name, for messages
  int line = 0;
  std::string name;
  std::string base;  // empty for a root class
  bool abstract = false;
  bool indication = false;
  // The comment above the class: what the class is, without the "// ".
  std::vector<std::string> comment;
  std::vector<Feature> features;  // in the order of the description
};

}  // namespace zarn_classgen

#endif
