#include "MofWriter.h"

#include <sstream>

namespace zarn_schema {

using cimple::Meta_Class;
using cimple::Meta_Feature;
using cimple::Meta_Method;
using cimple::Meta_Property;
using cimple::Meta_Reference;

namespace {

// The feature of that name in the class's own list (which holds the inherited
// ones too); null for a null class.
const Meta_Feature* findLocal(const Meta_Class* mc, const char* name) {
  for (cimple::uint32 i = 0; mc && i < mc->num_meta_features; ++i) {
    if (cimple::eqi(mc->meta_features[i]->name, name)) return mc->meta_features[i];
  }
  return nullptr;
}

// A feature belongs to a class's own declaration when the base class does not
// share the very same description object.
bool isOwn(const Meta_Class* mc, const Meta_Feature* f, bool* overrides) {
  const Meta_Feature* inherited = findLocal(mc->super_meta_class, f->name);
  *overrides = inherited != nullptr && inherited != f;
  return inherited != f;
}

void joinQualifiers(std::ostream& out, const std::vector<std::string>& q) {
  if (q.empty()) return;
  out << '[';
  for (size_t i = 0; i < q.size(); ++i) out << (i ? ", " : "") << q[i];
  out << "] ";
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

template <class T>
std::string number(const void* value) {
  std::ostringstream out;
  out << +*static_cast<const T*>(value);  // + prints 8-bit values as numbers
  return out.str();
}

// One value of the given type, as MOF writes it. Defaults point to a value of
// the member's C++ type, or to the text for strings and datetimes.
std::string scalarText(unsigned type, const void* value) {
  switch (type) {
    case cimple::BOOLEAN: return *static_cast<const bool*>(value) ? "true" : "false";
    case cimple::UINT8: return number<cimple::uint8>(value);
    case cimple::SINT8: return number<cimple::sint8>(value);
    case cimple::UINT16: return number<cimple::uint16>(value);
    case cimple::SINT16: return number<cimple::sint16>(value);
    case cimple::UINT32: return number<cimple::uint32>(value);
    case cimple::SINT32: return number<cimple::sint32>(value);
    case cimple::UINT64: return number<cimple::uint64>(value);
    case cimple::SINT64: return number<cimple::sint64>(value);
    case cimple::REAL32: return number<cimple::real32>(value);
    case cimple::REAL64: return number<cimple::real64>(value);
    case cimple::CHAR16: return number<cimple::char16>(value);
    case cimple::STRING:
    case cimple::DATETIME: return quoted(static_cast<const char*>(value));
  }
  return std::string();
}

size_t scalarSize(unsigned type) {
  switch (type) {
    case cimple::BOOLEAN: return sizeof(bool);
    case cimple::UINT8:
    case cimple::SINT8: return 1;
    case cimple::UINT16:
    case cimple::SINT16:
    case cimple::CHAR16: return 2;
    case cimple::UINT32:
    case cimple::SINT32:
    case cimple::REAL32: return 4;
    case cimple::UINT64:
    case cimple::SINT64:
    case cimple::REAL64: return 8;
  }
  return sizeof(const char*);  // STRING, DATETIME: arrays of texts
}

// The default as MOF text, or empty when the property has none.
std::string defaultText(const Meta_Property* p) {
  if (!p->value) return std::string();
  if (p->subscript == 0) return scalarText(p->type, p->value);
  const cimple::Meta_Value_Array* array = static_cast<const cimple::Meta_Value_Array*>(p->value);
  const char* elements = static_cast<const char*>(array->elements);
  std::string out = "{";
  for (cimple::uint32 i = 0; i < array->size; ++i) {
    const void* element = elements + i * scalarSize(p->type);
    if (p->type == cimple::STRING || p->type == cimple::DATETIME)
      element = *static_cast<const char* const*>(element);
    out += (i ? ", " : "") + scalarText(p->type, element);
  }
  return out + "}";
}

void writeProperty(std::ostream& out, const Meta_Property* p, bool overrides) {
  std::vector<std::string> q;
  if (overrides) q.push_back(std::string("Override(") + quoted(p->name) + ")");
  if (p->flags & CIMPLE_FLAG_KEY) q.push_back("Key");
  if (p->flags & CIMPLE_FLAG_READ) q.push_back("Read");
  if (p->flags & CIMPLE_FLAG_WRITE) q.push_back("Write");
  if (p->flags & CIMPLE_FLAG_REQUIRED) q.push_back("Required");
  if (p->flags & CIMPLE_FLAG_EMBEDDED_OBJECT) q.push_back("EmbeddedObject");
  out << "    ";
  joinQualifiers(out, q);
  out << mofTypeName(p->type) << ' ' << p->name << (p->subscript ? "[]" : "");
  std::string value = defaultText(p);
  if (!value.empty()) out << " = " << value;
  out << ";\n";
}

void writeParameter(std::ostream& out, const Meta_Feature* f, bool last) {
  // In is true unless stated otherwise, so an out-only parameter says so.
  std::vector<std::string> q;
  if (f->flags & CIMPLE_FLAG_IN) q.push_back("In");
  else q.push_back("In(false)");
  if (f->flags & CIMPLE_FLAG_OUT) q.push_back("Out");
  if (f->flags & CIMPLE_FLAG_REQUIRED) q.push_back("Required");
  out << "        ";
  joinQualifiers(out, q);
  if (f->flags & CIMPLE_FLAG_REFERENCE) {
    const Meta_Reference* r = cimple::as_reference(f);
    out << r->meta_class->name << " REF " << f->name;
  } else {
    const Meta_Property* p = cimple::as_property(f);
    out << mofTypeName(p->type) << ' ' << p->name << (p->subscript ? "[]" : "");
  }
  out << (last ? ");\n" : ",\n");
}

// The method's qualifiers. Documented return values become ValueMap and
// Values, one qualifier a line and one meaning a line, with the declaration
// on the line after them; otherwise all stays on the declaration's line.
void writeMethodQualifiers(std::ostream& out, const Meta_Method* m, bool overrides) {
  std::vector<std::string> q;
  if (overrides) q.push_back(std::string("Override(") + quoted(m->name) + ")");
  if (m->flags & CIMPLE_FLAG_STATIC) q.push_back("Static");
  if (m->num_return_values == 0) {
    out << "    ";
    joinQualifiers(out, q);
    return;
  }
  std::string valueMap = "ValueMap {";
  std::string values = "Values {";
  const std::string valuesIndent(5 + values.size(), ' ');
  for (cimple::uint32 i = 0; i < m->num_return_values; ++i) {
    const cimple::Meta_Return_Value& rv = m->return_values[i];
    valueMap += (i ? ", " : "") + quoted(std::to_string(rv.value));
    values += (i ? ",\n" + valuesIndent : std::string()) + quoted(rv.meaning);
  }
  q.push_back(valueMap + "}");
  q.push_back(values + "}");
  out << "    [";
  for (size_t i = 0; i < q.size(); ++i) out << (i ? ",\n     " : "") << q[i];
  out << "]\n    ";
}

void writeMethod(std::ostream& out, const Meta_Method* m, bool overrides) {
  std::vector<const Meta_Feature*> params;
  const Meta_Class* record = m->meta_class;
  for (cimple::uint32 i = 0; i < record->num_meta_features; ++i) {
    const Meta_Feature* f = record->meta_features[i];
    if (std::string(f->name) != "return_value") params.push_back(f);
  }
  writeMethodQualifiers(out, m, overrides);
  out << mofTypeName(m->return_type) << ' ' << m->name << '(';
  if (params.empty()) {
    out << ");\n";
    return;
  }
  out << '\n';
  for (size_t i = 0; i < params.size(); ++i) writeParameter(out, params[i], i + 1 == params.size());
}

void writeClass(std::ostream& out, const Meta_Class* mc) {
  if ((mc->flags & CIMPLE_FLAG_ABSTRACT) && (mc->flags & CIMPLE_FLAG_INDICATION)) {
    out << "[Abstract, Indication]\n";
  } else if (mc->flags & CIMPLE_FLAG_ABSTRACT) {
    out << "[Abstract]\n";
  } else if (mc->flags & CIMPLE_FLAG_INDICATION) {
    out << "[Indication]\n";
  }
  out << "class " << mc->name;
  if (mc->super_meta_class) out << " : " << mc->super_meta_class->name;
  out << "\n{\n";
  for (cimple::uint32 i = 0; i < mc->num_meta_features; ++i) {
    const Meta_Feature* f = mc->meta_features[i];
    bool overrides = false;
    if (!isOwn(mc, f, &overrides)) continue;
    if (f->flags & CIMPLE_FLAG_METHOD)
      writeMethod(out, cimple::as_method(f), overrides);
    else
      writeProperty(out, cimple::as_property(f), overrides);
  }
  out << "};\n";
}

}  // namespace

const char* mofTypeName(unsigned type) { return cimple::type_name(static_cast<cimple::uint16>(type)); }

std::string writeClasses(const std::vector<const Meta_Class*>& classes, const std::string& heading) {
  std::ostringstream out;
  out << "// " << heading << "\n"
      << "// Generated by zarn-mofgen from the module's class descriptions; do not edit.\n";
  for (const Meta_Class* mc : classes) {
    out << '\n';
    writeClass(out, mc);
  }
  return out.str();
}

}  // namespace zarn_schema
