/*
 * Turns CIM instances, classes, object paths, qualifiers and errors into CIM-XML by appending text
 * straight to a string the caller owns; no tree is built in between. Each writer puts out a
 * complete element, and the attribute helpers must run while a start tag is still open, before its
 * '>' is appended. Values funnel through writeValue, which splits arrays into scalars. References
 * and embedded instances lead back into the path and instance writers, so these functions recurse
 * as deep as the data nests. The format structs choose what is left out; no state outlives a call.
 */
#include "zarn/cimxml/codec/CimXmlEncoder.h"

#include "zarn/cimxml/common/CimName.h"
#include "zarn/cimxml/common/ValueText.h"
#include "zarn/cimxml/codec/XmlEscape.h"

namespace ZARN {
namespace CimXml {

using Host::CimInstance;
using Host::CimObjectPath;
using Host::CimValue;

namespace {

// Clears the array bit, so CMPI_ARRAY | CMPI_string becomes CMPI_string and a scalar type comes
// back unchanged.
CMPIType elementType(CMPIType t) { return static_cast<CMPIType>(t & ~CMPI_ARRAY); }

// The blank is written in front, so calls can follow one another directly after the tag name. The
// name goes out unescaped and has to be a literal; the value may hold any text.
void attr(std::string& out, const char* name, const std::string& value) {
  out += ' ';
  out += name;
  out += "=\"";
  appendXmlAttribute(out, value);
  out += '"';
}

// A string is escaped where it stands; other values are formatted first.
void appendScalarText(std::string& out, const CimValue& v) {
  const CMPIType t = v.type();
  if (!v.isNull() && (t == CMPI_string || t == CMPI_chars))
    appendXmlText(out, v.asString());
  else
    appendXmlText(out, formatScalar(v));
}

// An attribute whose value is one of the encoder's own words (a type name),
// which needs no escaping.
void fixedAttr(std::string& out, const char* name, const char* value) {
  out += ' ';
  out += name;
  out += "=\"";
  out += value;
  out += '"';
}

// Providers set properties in the order their class declares them, so the
// declaration after the one found last is tried first.
const PropertyDecl* declarationOf(const CimClass& cls, const std::string& name, std::size_t* next) {
  // The post-increment returns the match and leaves the hint on the declaration after it. With
  // properties A, B, C set in order, each is found by one comparison.
  if (*next < cls.properties.size() && sameName(cls.properties[*next].name, name)) return &cls.properties[(*next)++];
  const PropertyDecl* d = cls.property(name);
  // Resynchronises the hint after a lookup out of order: finding index 3 makes 4 the next guess.
  // The subtraction requires that property() return a pointer into cls.properties. When nothing is
  // found the hint stays where it was.
  if (d) *next = static_cast<std::size_t>(d - cls.properties.data()) + 1;
  return d;
}

// The instance is written to a string of its own and then escaped as text, so a receiver sees
// "&lt;INSTANCE" inside the VALUE and not a child element. An instance nested within it is escaped
// once more per level. The default InstanceFormat applies here, so the outer call's filters do not
// reach inside.
void writeEmbeddedInstance(std::string& out, const CimInstance& inst) {
  std::string inner;
  writeInstance(inner, inst, InstanceFormat());
  out += "<VALUE>";
  appendXmlText(out, inner);
  out += "</VALUE>";
}

// Expects a value that is neither null nor an array; writeValue sorts those out before calling.
void writeScalarValue(std::string& out, const CimValue& v) {
  switch (v.type()) {
    case CMPI_ref:
      out += "<VALUE.REFERENCE>";
      writeReferencePath(out, v.asReference());
      out += "</VALUE.REFERENCE>";
      return;
    case CMPI_instance:
      writeEmbeddedInstance(out, v.asInstance());
      return;
    default:
      out += "<VALUE>";
      appendScalarText(out, v);
      out += "</VALUE>";
  }
}

// VALUETYPE knows just these three words, so date-times and single characters travel as "string"
// and what remains falls to "numeric".
const char* keyValueType(CMPIType t) {
  switch (t) {
    case CMPI_boolean: return "boolean";
    case CMPI_string:
    case CMPI_chars:
    case CMPI_char16:
    case CMPI_dateTime: return "string";
    default: return "numeric";
  }
}

void writeKeyBindings(std::string& out, const CimObjectPath& path) {
  for (const CimObjectPath::Key& k : path.keys()) {
    out += "<KEYBINDING";
    attr(out, "NAME", k.first);
    out += '>';
    // A key that is itself a reference nests a whole path, recursing through writeReferencePath.
    // The null test comes first because asReference() needs a reference to return.
    if (k.second.type() == CMPI_ref && !k.second.isNull()) {
      out += "<VALUE.REFERENCE>";
      writeReferencePath(out, k.second.asReference());
      out += "</VALUE.REFERENCE>";
    } else {
      out += "<KEYVALUE VALUETYPE=\"";
      out += keyValueType(k.second.type());
      out += "\">";
      appendScalarText(out, k.second);
      out += "</KEYVALUE>";
    }
    out += "</KEYBINDING>";
  }
}

// writeReferencePath calls this when both host and namespace are set, so neither part is empty
// here.
void writeNamespacePath(std::string& out, const CimObjectPath& path) {
  out += "<NAMESPACEPATH><HOST>";
  appendXmlText(out, path.host());
  out += "</HOST>";
  writeLocalNamespacePath(out, path.nameSpace());
  out += "</NAMESPACEPATH>";
}

void writeClassName(std::string& out, const std::string& name) {
  out += "<CLASSNAME";
  attr(out, "NAME", name);
  out += "/>";
}

void writeQualifiers(std::string& out, const QualifierList& qualifiers) {
  for (const Qualifier& q : qualifiers) {
    const char* type = cimTypeName(q.value.type());
    out += "<QUALIFIER";
    attr(out, "NAME", q.name);
    // The fallback matters because attr takes a std::string, which must not be built from a null
    // pointer.
    attr(out, "TYPE", type ? type : "string");
    out += '>';
    writeValue(out, q.value);
    out += "</QUALIFIER>";
  }
}

// Adds attributes to a start tag that is still open. PROPAGATED does not depend on includeOrigin:
// an inherited member is marked even when the origin class is left out.
void writeOrigin(std::string& out, const std::string& origin, bool propagated, bool includeOrigin) {
  if (includeOrigin && !origin.empty()) attr(out, "CLASSORIGIN", origin);
  if (propagated) out += " PROPAGATED=\"true\"";
}

void writePropertyDecl(std::string& out, const PropertyDecl& p, const ClassFormat& f) {
  const char* element = p.type.type == CMPI_ref ? "PROPERTY.REFERENCE"
                        : p.type.array          ? "PROPERTY.ARRAY"
                                                : "PROPERTY";
  out += '<';
  out += element;
  attr(out, "NAME", p.name);
  if (p.type.type == CMPI_ref) {
    if (!p.type.referenceClass.empty()) attr(out, "REFERENCECLASS", p.type.referenceClass);
  } else {
    attr(out, "TYPE", cimTypeName(p.type.type));
  }
  writeOrigin(out, p.classOrigin, p.propagated, f.includeClassOrigin);
  out += '>';
  // Qualifiers have to precede the value, as the CIM-XML DTD fixes that order. A null default adds
  // no value element.
  if (f.includeQualifiers) writeQualifiers(out, p.qualifiers);
  writeValue(out, p.defaultValue);
  out += "</";
  out += element;
  out += '>';
}

void writeParameter(std::string& out, const ParameterDecl& p, const ClassFormat& f) {
  const char* element = p.type.type == CMPI_ref ? (p.type.array ? "PARAMETER.REFARRAY" : "PARAMETER.REFERENCE")
                        : p.type.array          ? "PARAMETER.ARRAY"
                                                : "PARAMETER";
  out += '<';
  out += element;
  attr(out, "NAME", p.name);
  if (p.type.type == CMPI_ref) {
    if (!p.type.referenceClass.empty()) attr(out, "REFERENCECLASS", p.type.referenceClass);
  } else {
    attr(out, "TYPE", cimTypeName(p.type.type));
  }
  out += '>';
  if (f.includeQualifiers) writeQualifiers(out, p.qualifiers);
  out += "</";
  out += element;
  out += '>';
}

void writeMethodDecl(std::string& out, const MethodDecl& m, const ClassFormat& f) {
  out += "<METHOD";
  attr(out, "NAME", m.name);
  const char* type = cimTypeName(m.returnType);
  // A return type without a CIM name leaves TYPE out altogether.
  if (type) attr(out, "TYPE", type);
  writeOrigin(out, m.classOrigin, m.propagated, f.includeClassOrigin);
  out += '>';
  if (f.includeQualifiers) writeQualifiers(out, m.qualifiers);
  for (const ParameterDecl& p : m.parameters) writeParameter(out, p, f);
  out += "</METHOD>";
}

}  // namespace

// A null filter lets everything through, while an empty list lets nothing through.
bool passesFilter(PropertyFilter filter, const std::string& name) {
  if (filter == nullptr) return true;
  for (const std::string& n : *filter) {
    if (sameName(n, name)) return true;
  }
  return false;
}

void writeValue(std::string& out, const CimValue& v) {
  // Null is expressed by the absence of a value element, which keeps it distinct from an empty
  // array, written as a VALUE.ARRAY without children.
  if (v.isNull()) return;
  if (!v.isArray()) {
    writeScalarValue(out, v);
    return;
  }
  const bool refs = elementType(v.type()) == CMPI_ref;
  out += refs ? "<VALUE.REFARRAY>" : "<VALUE.ARRAY>";
  for (const CimValue& e : v.elements()) {
    // The placeholder keeps the later elements at their index: {1, null, 3} still yields three
    // children.
    if (e.isNull())
      out += "<VALUE.NULL/>";
    else
      writeScalarValue(out, e);
  }
  out += refs ? "</VALUE.REFARRAY>" : "</VALUE.ARRAY>";
}

void writeLocalNamespacePath(std::string& out, const std::string& nameSpace) {
  out += "<LOCALNAMESPACEPATH>";
  std::string::size_type start = 0;
  // Splits at slashes and skips empty segments, so "/root//cimv2" gives the same two NAMESPACE
  // elements as "root/cimv2". In the latter, slash is 4, then 10 (the size); start becomes 11 and
  // the loop ends.
  while (start <= nameSpace.size()) {
    std::string::size_type slash = nameSpace.find('/', start);
    if (slash == std::string::npos) slash = nameSpace.size();
    if (slash > start) {
      out += "<NAMESPACE";
      attr(out, "NAME", nameSpace.substr(start, slash - start));
      out += "/>";
    }
    start = slash + 1;
  }
  out += "</LOCALNAMESPACEPATH>";
}

void writeInstanceName(std::string& out, const CimObjectPath& path) {
  out += "<INSTANCENAME";
  attr(out, "CLASSNAME", path.className());
  out += '>';
  writeKeyBindings(out, path);
  out += "</INSTANCENAME>";
}

void writeReferencePath(std::string& out, const CimObjectPath& path) {
  const bool hasNs = !path.nameSpace().empty();
  // A host counts only together with a namespace, since the forms that carry a host need both; a
  // path with a host alone is written as a bare name.
  const bool hasHost = hasNs && !path.host().empty();
  // A path without keys names a class, one with keys an instance.
  if (path.keys().empty()) {
    if (hasHost) {
      out += "<CLASSPATH>";
      writeNamespacePath(out, path);
      writeClassName(out, path.className());
      out += "</CLASSPATH>";
    } else if (hasNs) {
      out += "<LOCALCLASSPATH>";
      writeLocalNamespacePath(out, path.nameSpace());
      writeClassName(out, path.className());
      out += "</LOCALCLASSPATH>";
    } else {
      writeClassName(out, path.className());
    }
    return;
  }
  if (hasHost) {
    out += "<INSTANCEPATH>";
    writeNamespacePath(out, path);
    writeInstanceName(out, path);
    out += "</INSTANCEPATH>";
  } else if (hasNs) {
    out += "<LOCALINSTANCEPATH>";
    writeLocalNamespacePath(out, path.nameSpace());
    writeInstanceName(out, path);
    out += "</LOCALINSTANCEPATH>";
  } else {
    writeInstanceName(out, path);
  }
}

void writeInstance(std::string& out, const CimInstance& inst, const InstanceFormat& f) {
  out += "<INSTANCE";
  attr(out, "CLASSNAME", inst.className());
  out += '>';
  // Position hint for declarationOf, carried from one property to the next. A filtered-out
  // property does not advance it, so the next one kept may cost a full lookup.
  std::size_t next = 0;
  for (const CimInstance::Property& p : inst.properties()) {
    if (!passesFilter(f.properties, p.first)) continue;
    if (f.onlyPropertiesOf && f.onlyPropertiesOf->property(p.first) == nullptr) continue;
    const PropertyDecl* decl = f.cls ? declarationOf(*f.cls, p.first, &next) : nullptr;
    const CimValue& v = p.second;
    CMPIType type = v.type();
    // An untyped null takes its type from the declaration, array bit included, so that tag and
    // TYPE still match the class. This adjusted type shapes the start tag alone; writeValue below
    // goes by the value itself.
    if (elementType(type) == CMPI_null && decl) type = decl->type.cmpiType();
    // CMPI_chars is announced as a string, and an array of them as an array of strings.
    if (elementType(type) == CMPI_chars) type = static_cast<CMPIType>((type & CMPI_ARRAY) | CMPI_string);
    const bool array = (type & CMPI_ARRAY) != 0;
    const CMPIType element = elementType(type);
    const char* tag = element == CMPI_ref ? (array ? "PROPERTY.REFARRAY" : "PROPERTY.REFERENCE")
                      : array             ? "PROPERTY.ARRAY"
                                          : "PROPERTY";
    out += '<';
    out += tag;
    // The class's spelling of the name wins over the provider's when a declaration was found.
    attr(out, "NAME", decl ? decl->name : p.first);
    if (element == CMPI_ref) {
      if (decl && !decl->type.referenceClass.empty()) attr(out, "REFERENCECLASS", decl->type.referenceClass);
    } else if (element == CMPI_instance) {
      // Tells the receiver that the string holds the escaped XML writeEmbeddedInstance produces.
      out += " TYPE=\"string\" EmbeddedObject=\"instance\"";
    } else {
      const char* name = cimTypeName(element);
      fixedAttr(out, "TYPE", name ? name : "string");
    }
    if (f.includeClassOrigin && decl) attr(out, "CLASSORIGIN", decl->classOrigin);
    out += '>';
    writeValue(out, v);
    out += "</";
    out += tag;
    out += '>';
  }
  out += "</INSTANCE>";
}

// The property filter does not touch methods, which localOnly alone can drop.
void writeClass(std::string& out, const CimClass& cls, const ClassFormat& f) {
  out += "<CLASS";
  attr(out, "NAME", cls.name);
  if (!cls.superClassName.empty()) attr(out, "SUPERCLASS", cls.superClassName);
  out += '>';
  if (f.includeQualifiers) writeQualifiers(out, cls.qualifiers);
  for (const PropertyDecl& p : cls.properties) {
    if (f.localOnly && p.propagated) continue;
    if (!passesFilter(f.properties, p.name)) continue;
    writePropertyDecl(out, p, f);
  }
  for (const MethodDecl& m : cls.methods) {
    if (f.localOnly && m.propagated) continue;
    writeMethodDecl(out, m, f);
  }
  out += "</CLASS>";
}

void writeQualifierDeclaration(std::string& out, const QualifierDecl& q) {
  // Writes false as well as true, so the receiver need not rely on DTD defaults.
  auto flag = [&out](const char* name, bool value) {
    out += ' ';
    out += name;
    out += value ? "=\"true\"" : "=\"false\"";
  };
  out += "<QUALIFIER.DECLARATION";
  attr(out, "NAME", q.name);
  attr(out, "TYPE", cimTypeName(q.type.type));
  flag("ISARRAY", q.type.array);
  flag("OVERRIDABLE", q.overridable);
  flag("TOSUBCLASS", q.toSubclass);
  flag("TRANSLATABLE", q.translatable);
  out += "><SCOPE";
  static const struct {
    const char* name;
    unsigned bit;
  } kScopes[] = {{"CLASS", kScopeClass},         {"ASSOCIATION", kScopeAssociation},
                 {"REFERENCE", kScopeReference}, {"PROPERTY", kScopeProperty},
                 {"METHOD", kScopeMethod},       {"PARAMETER", kScopeParameter},
                 {"INDICATION", kScopeIndication}};
  // With scopes equal to kScopeClass | kScopeMethod, CLASS and METHOD come out "true" and the
  // others "false".
  for (const auto& s : kScopes) flag(s.name, (q.scopes & s.bit) != 0);
  out += "/>";
  writeValue(out, q.defaultValue);
  out += "</QUALIFIER.DECLARATION>";
}

void writeError(std::string& out, int code, const std::string& description) {
  out += "<ERROR CODE=\"";
  out += std::to_string(code);
  out += '"';
  if (!description.empty()) attr(out, "DESCRIPTION", description);
  out += "/>";
}

}  // namespace CimXml
}  // namespace ZARN
