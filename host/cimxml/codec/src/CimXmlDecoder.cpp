/*
 * Turns the elements of a request into object paths, values and instances, with the class
 * repository supplying the declared types. Property and parameter values end in readValueAs, which
 * picks the array or the single reader from the expected type; keys are read by readKeyBinding. A
 * reference leads back to readObjectPath, so a key may hold a whole path with keys of its own. The
 * first error ends the reading, and outer functions put the property or key name in front of its
 * message.
 */
#include "zarn/cimxml/codec/CimXmlDecoder.h"

#include <cstring>

#include "zarn/cimxml/common/CimName.h"
#include "zarn/cimxml/common/ValueText.h"

namespace ZARN {
namespace CimXml {

using Host::CimInstance;
using Host::CimObjectPath;
using Host::CimValue;

namespace {

// A missing attribute and an empty one both give "", so one empty() test in a caller covers both.
std::string attribute(const XmlElement* e, const char* name) {
  const char* v = e->attribute(name);
  return v ? std::string(v) : std::string();
}

// Returns false each time, so a caller can set the message and leave in one statement.
bool fail(std::string* error, const std::string& what) {
  *error = what;
  return false;
}

// The null test matters: building a std::string from a null pointer is undefined.
std::string typeText(CMPIType t) {
  const char* n = cimTypeName(t);
  return n ? n : "unknown";
}

bool readScalarText(const XmlElement* e, CMPIType type, CimValue* out, std::string* error) {
  // text() passes over child elements, so without this test their content would be dropped
  // silently.
  if (e->firstChild() != nullptr)
    return fail(error, std::string("<") + e->name() + "> holds an element");
  std::string why;
  const std::string text = elementText(e);
  if (!parseScalar(text, type, out, &why)) return fail(error, "'" + text + "' is " + why);
  return true;
}

// Calls readObjectPath, which can come back here through a key that is a reference. The recursion
// goes as deep as the elements nest, so it relies on the depth limit given to XmlDocument::parse.
bool readReferenceElement(const XmlElement* e, const ClassRepository& classes, CimValue* out,
                          std::string* error) {
  const XmlElement* path = e->firstChild();
  if (path == nullptr || path->nextSibling() != nullptr)
    return fail(error, "<VALUE.REFERENCE> must hold one object path");
  CimObjectPath p;
  if (!readObjectPath(path, classes, &p, error)) return false;
  *out = CimValue::reference(p);
  return true;
}

// One element of a declared or wire type; `element` is the type without
// the array bit.
bool readOne(const XmlElement* e, CMPIType element, const ClassRepository& classes,
             CimValue* out, std::string* error) {
  if (element == CMPI_ref) {
    if (!isElement(e, "VALUE.REFERENCE"))
      return fail(error, std::string("a reference is expected, not <") + e->name() + ">");
    return readReferenceElement(e, classes, out, error);
  }
  if (!isElement(e, "VALUE"))
    return fail(error, "a " + typeText(element) + " value is expected, not <" + e->name() + ">");
  return readScalarText(e, element, out, error);
}

// `element` is the type of the items, without the array bit. One bad item fails the whole array,
// and `out` is set only at the end.
bool readArray(const XmlElement* e, CMPIType element, const ClassRepository& classes,
               CimValue* out, std::string* error) {
  const char* expected = element == CMPI_ref ? "VALUE.REFARRAY" : "VALUE.ARRAY";
  if (!isElement(e, expected))
    return fail(error, std::string("an array (<") + expected + ">) is expected, not <" + e->name() + ">");
  std::vector<CimValue> items;
  for (const XmlElement* c = e->firstChild(); c; c = c->nextSibling()) {
    // A null item keeps its place: the items 1, VALUE.NULL, 3 give an array of three with 3 still
    // at index 2.
    if (isElement(c, "VALUE.NULL")) {
      items.push_back(CimValue::null(element));
      continue;
    }
    CimValue v;
    if (!readOne(c, element, classes, &v, error)) return false;
    items.push_back(v);
  }
  *out = CimValue::array(element, std::move(items));
  return true;
}

bool readValueAs(const XmlElement* valueElement, CMPIType element, bool array,
                 const ClassRepository& classes, CimValue* value, std::string* error) {
  // No element means null, which still carries its type, with the array bit for an array. An empty
  // <VALUE.ARRAY> is something else: an array with no items.
  if (valueElement == nullptr) {
    *value = CimValue::null(array ? static_cast<CMPIType>(element | CMPI_ARRAY) : element);
    return true;
  }
  if (array) return readArray(valueElement, element, classes, value, error);
  return readOne(valueElement, element, classes, value, error);
}

// A key value without a declaration: its VALUETYPE (or TYPE) says how to
// read it.
bool readUntypedKey(const XmlElement* kv, CimValue* out, std::string* error) {
  const std::string type = attribute(kv, "TYPE");
  if (!type.empty()) {
    CMPIType t;
    // A reference can't be written as text, so it is refused as a TYPE here.
    if (!cimTypeFromName(type, &t) || t == CMPI_ref) return fail(error, "unknown key type '" + type + "'");
    return readScalarText(kv, t, out, error);
  }
  const std::string valueType = attribute(kv, "VALUETYPE");
  if (valueType.empty() || valueType == "string") return readScalarText(kv, CMPI_string, out, error);
  if (valueType == "boolean") return readScalarText(kv, CMPI_boolean, out, error);
  if (valueType == "numeric") {
    const std::string text = elementText(kv);
    std::string ignored;
    // Only negative numbers stay sint64: -5 does, while 5 parses too but goes on to become uint64.
    // What neither integer type takes is tried as real64, and the error of that last try is the
    // one reported.
    if (parseScalar(text, CMPI_sint64, out, &ignored) && out->asSigned() < 0) return true;
    if (parseScalar(text, CMPI_uint64, out, &ignored)) return true;
    return readScalarText(kv, CMPI_real64, out, error);
  }
  return fail(error, "unknown VALUETYPE '" + valueType + "'");
}

// With a known class the key must be one of its properties and is read as the declared type. With
// cls null the wire alone decides the type.
bool readKeyBinding(const XmlElement* kb, const CimClass* cls, const ClassRepository& classes,
                    CimObjectPath* path, std::string* error) {
  const std::string name = attribute(kb, "NAME");
  if (name.empty()) return fail(error, "<KEYBINDING> without a NAME");
  const XmlElement* v = kb->firstChild();
  if (v == nullptr || v->nextSibling() != nullptr)
    return fail(error, "key " + name + ": <KEYBINDING> must hold one value");
  const PropertyDecl* decl = cls ? cls->property(name) : nullptr;
  if (cls && decl == nullptr) return fail(error, "class " + cls->name + " has no property " + name);
  CimValue value;
  if (isElement(v, "VALUE.REFERENCE")) {
    if (decl && decl->type.type != CMPI_ref)
      return fail(error, "key " + name + " is a " + typeText(decl->type.type) + ", not a reference");
    if (!readReferenceElement(v, classes, &value, error)) return false;
  } else if (isElement(v, "KEYVALUE")) {
    if (decl) {
      if (decl->type.type == CMPI_ref || decl->type.array)
        return fail(error, "key " + name + " cannot be given as a KEYVALUE");
      const std::string type = attribute(v, "TYPE");
      CMPIType given;
      // `given` has no value until cimTypeFromName succeeds, so the order of these tests matters.
      if (!type.empty() && (!cimTypeFromName(type, &given) || given != decl->type.type))
        return fail(error, "key " + name + " is a " + typeText(decl->type.type) + ", not a " + type);
      if (!readScalarText(v, decl->type.type, &value, error)) {
        *error = "key " + name + ": " + *error;
        return false;
      }
    } else if (!readUntypedKey(v, &value, error)) {
      *error = "key " + name + ": " + *error;
      return false;
    }
  } else {
    return fail(error, std::string("key ") + name + ": unexpected <" + v->name() + ">");
  }
  if (path->key(name) != nullptr) return fail(error, "key " + name + " is given twice");
  // The class's own spelling of the name is stored when there is one, not the client's.
  path->addKey(decl ? decl->name : name, value);
  return true;
}

// The host and the namespace are set together, after both have been read, so a bad namespace
// leaves the path as it was.
bool readNamespacePath(const XmlElement* e, CimObjectPath* path, std::string* error) {
  const XmlElement* host = e->firstChild();
  if (host == nullptr || !isElement(host, "HOST")) return fail(error, "<NAMESPACEPATH> without <HOST>");
  const XmlElement* local = host->nextSibling();
  if (local == nullptr || !isElement(local, "LOCALNAMESPACEPATH"))
    return fail(error, "<NAMESPACEPATH> without <LOCALNAMESPACEPATH>");
  std::string ns;
  if (!readLocalNamespacePath(local, &ns, error)) return false;
  path->setHost(elementText(host));
  path->setNameSpace(ns);
  return true;
}

bool readClassName(const XmlElement* e, CimObjectPath* path, std::string* error) {
  if (!isElement(e, "CLASSNAME")) return fail(error, std::string("<CLASSNAME> expected, not <") + e->name() + ">");
  const std::string name = attribute(e, "NAME");
  if (name.empty()) return fail(error, "<CLASSNAME> without a NAME");
  path->setClassName(name);
  return true;
}

}  // namespace

// Null is allowed and matches nothing, so a missing child can be passed straight in. The
// comparison is exact, case included.
bool isElement(const XmlElement* e, const char* name) {
  return e != nullptr && std::strcmp(e->name(), name) == 0;
}

std::string elementText(const XmlElement* e) { return e->text(); }

bool readLocalNamespacePath(const XmlElement* e, std::string* nameSpace, std::string* error) {
  if (!isElement(e, "LOCALNAMESPACEPATH")) return fail(error, "<LOCALNAMESPACEPATH> expected");
  std::string ns;
  for (const XmlElement* n = e->firstChild(); n; n = n->nextSibling()) {
    if (!isElement(n, "NAMESPACE"))
      return fail(error, std::string("unexpected <") + n->name() + "> in <LOCALNAMESPACEPATH>");
    const std::string name = attribute(n, "NAME");
    if (name.empty()) return fail(error, "<NAMESPACE> without a NAME");
    // The separator goes only between names: "root" and "cimv2" give "root/cimv2". `nameSpace` is
    // written only when the whole list was good.
    if (!ns.empty()) ns += '/';
    ns += name;
  }
  if (ns.empty()) return fail(error, "<LOCALNAMESPACEPATH> names no namespace");
  *nameSpace = ns;
  return true;
}

bool readInstanceName(const XmlElement* e, const ClassRepository& classes, CimObjectPath* path,
                      std::string* error) {
  if (!isElement(e, "INSTANCENAME")) return fail(error, "<INSTANCENAME> expected");
  const std::string className = attribute(e, "CLASSNAME");
  if (className.empty()) return fail(error, "<INSTANCENAME> without a CLASSNAME");
  return readInstanceNameAs(e, className, classes, path, error);
}

// Keys are added to `path` as they are read, so after a failure it may hold the class name and
// some of the keys.
bool readInstanceNameAs(const XmlElement* e, const std::string& className, const ClassRepository& classes,
                        CimObjectPath* path, std::string* error) {
  path->setClassName(className);
  // Null for an unknown class; named keys are then read without a declaration, but an unnamed key
  // is refused.
  const CimClass* cls = classes.find(className);
  const XmlElement* c = e->firstChild();
  if (c && (isElement(c, "KEYVALUE") || isElement(c, "VALUE.REFERENCE"))) {
    // A single key given without its name: the class's only key.
    if (c->nextSibling() != nullptr) return fail(error, "an unnamed key must be the only key");
    const PropertyDecl* key = nullptr;
    if (cls) {
      // Goes on after the first key, since a second one would leave it open which key the value is
      // for.
      for (const PropertyDecl& p : cls->properties) {
        if (!p.isKey()) continue;
        if (key) return fail(error, "class " + className + " has more than one key");
        key = &p;
      }
    }
    // Covers both an unknown class and a class that declares no key.
    if (key == nullptr) return fail(error, "an unnamed key needs a class with one key");
    CimValue v;
    if (isElement(c, "KEYVALUE")) {
      if (!readScalarText(c, key->type.type, &v, error)) return false;
    } else if (!readReferenceElement(c, classes, &v, error)) {
      return false;
    }
    path->addKey(key->name, v);
    return true;
  }
  // `c` is still the first child here. An INSTANCENAME without children passes and gives a path
  // with no keys.
  for (; c; c = c->nextSibling()) {
    if (!isElement(c, "KEYBINDING"))
      return fail(error, std::string("unexpected <") + c->name() + "> in <INSTANCENAME>");
    if (!readKeyBinding(c, cls, classes, path, error)) return false;
  }
  return true;
}

// The two bare names carry no namespace and are read at once. The four other forms hold exactly
// two children, the namespace part and then the name. `e` must not be null, as its children are
// read without a test.
bool readObjectPath(const XmlElement* e, const ClassRepository& classes, CimObjectPath* path,
                    std::string* error) {
  if (isElement(e, "CLASSNAME")) return readClassName(e, path, error);
  if (isElement(e, "INSTANCENAME")) return readInstanceName(e, classes, path, error);
  const XmlElement* first = e->firstChild();
  const XmlElement* second = first ? first->nextSibling() : nullptr;
  // Checked before the kind of element, so an unknown element with other content gets this message
  // and not the one about an object path.
  if (first == nullptr || second == nullptr || second->nextSibling() != nullptr)
    return fail(error, std::string("<") + e->name() + "> must hold a namespace and a name");
  if (isElement(e, "LOCALCLASSPATH") || isElement(e, "LOCALINSTANCEPATH")) {
    std::string ns;
    if (!readLocalNamespacePath(first, &ns, error)) return false;
    path->setNameSpace(ns);
  } else if (isElement(e, "CLASSPATH") || isElement(e, "INSTANCEPATH")) {
    if (!isElement(first, "NAMESPACEPATH")) return fail(error, "<NAMESPACEPATH> expected");
    if (!readNamespacePath(first, path, error)) return false;
  } else {
    return fail(error, std::string("an object path is expected, not <") + e->name() + ">");
  }
  if (isElement(e, "LOCALCLASSPATH") || isElement(e, "CLASSPATH")) return readClassName(second, path, error);
  return readInstanceName(second, classes, path, error);
}

bool readDeclaredValue(const XmlElement* valueElement, const FeatureType& declared,
                       const std::string& wireType, const ClassRepository& classes,
                       CimValue* value, std::string* error) {
  // The wire type names the item type only; whether an array is needed is checked by readValueAs
  // through the element's name. Types must be equal, with no widening: uint8 given for a declared
  // uint16 is refused.
  if (!wireType.empty()) {
    CMPIType given;
    if (!cimTypeFromName(wireType, &given)) return fail(error, "unknown type '" + wireType + "'");
    if (given != declared.type)
      return fail(error, "declared " + typeText(declared.type) + (declared.array ? "[]" : "") +
                             ", given as " + wireType);
  }
  return readValueAs(valueElement, declared.type, declared.array, classes, value, error);
}

bool readUndeclaredValue(const XmlElement* valueElement, const std::string& wireType,
                         const ClassRepository& classes, CimValue* value, std::string* error) {
  CMPIType type = CMPI_string;
  if (!wireType.empty()) {
    // A wire type wins over the element. With "string" given, a <VALUE.REFERENCE> is therefore
    // refused later, in readOne.
    if (!cimTypeFromName(wireType, &type)) return fail(error, "unknown type '" + wireType + "'");
  } else if (valueElement &&
             (isElement(valueElement, "VALUE.REFERENCE") || isElement(valueElement, "VALUE.REFARRAY"))) {
    type = CMPI_ref;
  }
  // Only the element tells that this is an array, so with no element the result is a null of the
  // single type.
  const bool array = valueElement && (isElement(valueElement, "VALUE.ARRAY") ||
                                      isElement(valueElement, "VALUE.REFARRAY"));
  return readValueAs(valueElement, type, array, classes, value, error);
}

// Builds the result in `out` and copies it to `instance` at the very end, so a failure leaves the
// caller's instance as it was.
bool readInstance(const XmlElement* e, const std::string& nameSpace, const ClassRepository& classes,
                  CimInstance* instance, std::string* error) {
  if (!isElement(e, "INSTANCE")) return fail(error, "<INSTANCE> expected");
  const std::string className = attribute(e, "CLASSNAME");
  if (className.empty()) return fail(error, "<INSTANCE> without a CLASSNAME");
  const CimClass* cls = classes.find(className);
  // A known class gives its own spelling of the name; an unknown one keeps the client's.
  CimObjectPath path(nameSpace, cls ? cls->name : className);
  CimInstance out(path);
  for (const XmlElement* p = e->firstChild(); p; p = p->nextSibling()) {
    if (isElement(p, "QUALIFIER")) continue;
    const bool plain = isElement(p, "PROPERTY");
    const bool array = isElement(p, "PROPERTY.ARRAY");
    const bool ref = isElement(p, "PROPERTY.REFERENCE");
    if (!plain && !array && !ref) return fail(error, std::string("unexpected <") + p->name() + "> in <INSTANCE>");
    const std::string name = attribute(p, "NAME");
    if (name.empty()) return fail(error, std::string("<") + p->name() + "> without a NAME");
    // Without this test the later of two values would be set over the earlier one.
    if (out.get(name) != nullptr) return fail(error, "property " + name + " is given twice");
    const XmlElement* v = p->firstChild();
    while (v && isElement(v, "QUALIFIER")) v = v->nextSibling();
    // Only qualifiers in front of the value were skipped, so one that follows it counts as a
    // second value and is refused.
    if (v && v->nextSibling() != nullptr) return fail(error, "property " + name + " holds more than one value");
    CimValue value;
    const PropertyDecl* decl = cls ? cls->property(name) : nullptr;
    if (cls && decl == nullptr) return fail(error, "class " + cls->name + " has no property " + name);
    bool ok;
    if (decl) {
      // A reference must be given as PROPERTY.REFERENCE and nothing else may be. The array test
      // leaves references out: for a declared array of them, readDeclaredValue asks for a
      // <VALUE.REFARRAY> inside.
      if ((ref != (decl->type.type == CMPI_ref)) || (array != decl->type.array && !ref))
        return fail(error, "property " + name + " does not have the declared kind");
      ok = readDeclaredValue(v, decl->type, attribute(p, "TYPE"), classes, &value, error);
    } else if (ref) {
      // With no declaration a PROPERTY.REFERENCE is read as a single reference, so a
      // <VALUE.REFARRAY> fails here.
      ok = readValueAs(v, CMPI_ref, false, classes, &value, error);
    } else {
      CMPIType type = CMPI_string;
      const std::string wire = attribute(p, "TYPE");
      if (!wire.empty() && !cimTypeFromName(wire, &type)) return fail(error, "unknown type '" + wire + "'");
      // The property element says whether it is an array, so an empty PROPERTY.ARRAY gives a null
      // that keeps its array type.
      ok = readValueAs(v, type, array, classes, &value, error);
    }
    if (!ok) {
      *error = "property " + name + ": " + *error;
      return false;
    }
    out.set(decl ? decl->name : name, value);
  }
  // Done after the loop because the client may send the properties in any order; the path gets its
  // keys in the order the class lists them. A key that is missing or null is left out without an
  // error. For an unknown class nobody can say which properties are keys, so its path keeps only
  // the namespace and the class name.
  if (cls) {
    for (const PropertyDecl& d : cls->properties) {
      if (!d.isKey()) continue;
      const CimValue* v = out.get(d.name);
      if (v && !v->isNull()) path.addKey(d.name, *v);
    }
    out.setPath(path);
  }
  *instance = out;
  return true;
}

}  // namespace CimXml
}  // namespace ZARN
