/*
 * Turns a parsed CIM request into a CIM-XML response document. respond() writes the opening, then
 * a Handler made for that one request runs the operation and appends its result to the same
 * string, drawing on the broker, the interop namespace's own instances, the subscription keeper or
 * the class repository. Steps report through Failure, and the first failure ends the operation.
 * Instance enumerations may hand text to a ResponseWriter on the way; after that an error can no
 * longer replace the document, so the answer is reported as cut off. The constructor builds the
 * class views of the namespaces.
 */
#include "zarn/cimxml/operations/CimOperations.h"

#include <functional>
#include <memory>

#include "zarn/cimxml/common/CimName.h"
#include "zarn/cimxml/common/CimStatusCode.h"
#include "zarn/cimxml/codec/CimXmlDecoder.h"
#include "zarn/cimxml/codec/CimXmlEncoder.h"
#include "zarn/cimxml/common/ValueText.h"
#include "zarn/cimxml/codec/XmlEscape.h"

namespace ZARN {
namespace CimXml {

using Host::CallContext;
using Host::CimInstance;
using Host::CimObjectPath;
using Host::CimStatus;
using Host::CimValue;
using Host::InstanceSink;
using Host::MethodArgs;
using Host::MethodResult;
using Host::PathSink;
using Host::PropertyList;
using Host::ProviderRegistration;
using Host::RequestResult;

namespace {

// The result of a step. A default-constructed Failure means success, so `return Failure();` is the
// good ending throughout, and callers must ask failed() before they use what a step put into its
// out-parameters.
struct Failure {
  int code = CIM_OK;
  std::string description;
  bool failed() const { return code != CIM_OK; }
};

Failure failure(int code, const std::string& description) { return Failure{code, description}; }
Failure invalidParameter(const std::string& description) { return failure(CIM_INVALID_PARAMETER, description); }

// Meant for a result that is not ok. The status's own message wins; only when it is empty does the
// first of the result's errors supply the text, and with neither the description stays empty.
Failure fromStatus(const CimStatus& status, const RequestResult& result) {
  std::string description = status.message;
  if (description.empty() && !result.errors.empty()) description = result.errors.front().message;
  return failure(cimStatusFromCmpi(status.rc), description);
}

const char kXmlHead[] = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\">";

// Leaves the response element open: results or an ERROR are appended after it, and closeResponse()
// must be given the same request so that the end tags match. The message ID and method name come
// from the client, hence the attribute escaping.
void openResponse(std::string& out, const CimRequest& request) {
  out += kXmlHead;
  out += "<MESSAGE ID=\"";
  appendXmlAttribute(out, request.messageId);
  out += "\" PROTOCOLVERSION=\"1.0\"><SIMPLERSP><";
  out += request.intrinsic ? "IMETHODRESPONSE" : "METHODRESPONSE";
  out += " NAME=\"";
  appendXmlAttribute(out, request.methodName);
  out += "\">";
}

void closeResponse(std::string& out, const CimRequest& request) {
  out += "</";
  out += request.intrinsic ? "IMETHODRESPONSE" : "METHODRESPONSE";
  out += "></SIMPLERSP></MESSAGE></CIM>\n";
}

// The IPARAMVALUEs of an intrinsic call: name and value element (null for
// a parameter given as NULL, without a value).
struct IParams {
  std::vector<std::pair<std::string, const XmlElement*>> items;

  // The answer has three states: null when the parameter is absent, a pointer to null when it was
  // given as NULL, and otherwise a pointer to its element. Callers therefore test both `v` and
  // `*v`. The pointer leads into `items`, so it holds only until another item is added.
  const XmlElement* const* find(const char* name) const {
    for (const auto& p : items) {
      if (sameName(p.first, name)) return &p.second;
    }
    return nullptr;
  }
};

// Collects the call's parameters and refuses what the operation does not take, so the readers that
// follow need not look for unknown or repeated names. `known` comes from the operation's entry in
// the table of run().
Failure readIParams(const CimRequest& request, const std::vector<const char*>& known, IParams* out) {
  // The call element must have the namespace path as its first child; it is dereferenced without a
  // check in the loop's start, which steps over it to the first parameter.
  const XmlElement* e = request.call->firstChild();  // LOCALNAMESPACEPATH
  for (e = e->nextSibling(); e; e = e->nextSibling()) {
    if (!isElement(e, "IPARAMVALUE")) return invalidParameter(std::string("unexpected <") + e->name() + ">");
    const char* name = e->attribute("NAME");
    if (name == nullptr || *name == '\0') return invalidParameter("<IPARAMVALUE> without a NAME");
    bool isKnown = false;
    for (const char* k : known) isKnown = isKnown || sameName(name, k);
    if (!isKnown) return invalidParameter(request.methodName + " has no parameter " + name);
    // `out` holds the parameters accepted so far, so the second of two with the same name is the
    // one that is refused. Without this, find() would quietly use the first.
    if (out->find(name)) return invalidParameter(std::string("parameter ") + name + " is given twice");
    const XmlElement* value = e->firstChild();
    // An empty IPARAMVALUE is legal and is stored with a null value, which stands for NULL; two
    // child elements are refused.
    if (value && value->nextSibling())
      return invalidParameter(std::string("parameter ") + name + " holds more than one value");
    out->items.emplace_back(name, value);
  }
  return Failure();
}

// Absent and NULL both give the fallback. `out` is set to it before anything can fail, so it has a
// defined value even when the text turns out not to be a boolean.
Failure boolParam(const IParams& params, const char* name, bool fallback, bool* out) {
  *out = fallback;
  const XmlElement* const* v = params.find(name);
  if (v == nullptr || *v == nullptr) return Failure();
  CimValue value;
  std::string why;
  if (!isElement(*v, "VALUE") || !parseScalar(elementText(*v), CMPI_boolean, &value, &why))
    return invalidParameter(std::string("parameter ") + name + " is not a boolean");
  *out = value.asBool();
  return Failure();
}

// `out` stays unset when the list is absent or NULL, which later means no filter (a null
// format.properties). An empty VALUE.ARRAY is different: it sets `out` to a list of no names, and
// the filter is then in force. The names are not checked against the class here.
Failure propertyListParam(const IParams& params, PropertyList* out) {
  const XmlElement* const* v = params.find("PropertyList");
  if (v == nullptr || *v == nullptr) return Failure();
  if (!isElement(*v, "VALUE.ARRAY")) return invalidParameter("PropertyList is not an array of names");
  // Gathered apart from `out`, so that a bad entry in the middle leaves `out` unset rather than
  // half filled.
  std::vector<std::string> names;
  for (const XmlElement* e = (*v)->firstChild(); e; e = e->nextSibling()) {
    if (!isElement(e, "VALUE")) return invalidParameter("PropertyList is not an array of names");
    names.push_back(elementText(e));
  }
  *out = names;
  return Failure();
}

// The class named by a ClassName parameter; `required` parameters must be
// there and not NULL.
Failure classNameParam(const IParams& params, bool required, std::string* out) {
  const XmlElement* const* v = params.find("ClassName");
  // When the name is optional, `out` is left as it was, so the caller's empty string then means
  // that no class was named.
  if (v == nullptr || *v == nullptr) {
    if (required) return invalidParameter("ClassName is required");
    return Failure();
  }
  const char* name = (*v)->attribute("NAME");
  if (!isElement(*v, "CLASSNAME") || name == nullptr || *name == '\0')
    return invalidParameter("ClassName is not a <CLASSNAME>");
  *out = name;
  return Failure();
}

// Packs the request's choices into the CMPI bits that providers read from their context. With the
// EnumerateInstances defaults, LocalOnly (1) and DeepInheritance (2) are set and the other two are
// not, which gives 3.
std::uint32_t invocationFlags(bool localOnly, bool deep, bool qualifiers, bool classOrigin) {
  return (localOnly ? CMPI_FLAG_LocalOnly : 0) | (deep ? CMPI_FLAG_DeepInheritance : 0) |
         (qualifiers ? CMPI_FLAG_IncludeQualifiers : 0) | (classOrigin ? CMPI_FLAG_IncludeClassOrigin : 0);
}

// Works on a copy, because the caller's context is const and also serves the calls that are made
// without flags.
CallContext withFlags(const CallContext& caller, std::uint32_t flags) {
  CallContext ctx = caller;
  ctx.set(CMPIInvocationFlags, CimValue::uint32(flags));
  return ctx;
}

// The path of an instance a provider returned, completed from its class's
// key properties when the provider left the keys out.
CimObjectPath instancePathOf(const CimInstance& instance, const CimClass* cls, const std::string& ns) {
  CimObjectPath path = instance.path();
  // A namespace the provider set itself is kept; only an empty one is filled in.
  if (path.nameSpace().empty()) path.setNameSpace(ns);
  // Applies only when the path has no keys at all; a path with some of its keys is left as it is.
  // Key properties that are missing or null in the instance are skipped, so the result can still
  // lack keys.
  if (path.keys().empty() && cls) {
    for (const PropertyDecl& p : cls->properties) {
      if (!p.isKey()) continue;
      const CimValue* v = instance.get(p.name);
      if (v && !v->isNull()) path.addKey(p.name, *v);
    }
  }
  return path;
}

// Carries out one request and is then thrown away. run() chooses the operation; the operations
// append to the `out` they are given and leave it half written when they fail, since respond()
// cuts the text back or gives it up. Apart from m_written the object has no state that changes.
class Handler {
 public:
  Handler(const CimOperations& ops, const CimRequest& request, const CallContext& caller, ResponseWriter* writer)
      : m_ops(ops),
        m_request(request),
        m_caller(caller),
        m_classes(ops.classes()),
        m_shown(ops.classesIn(request.nameSpace)),
        m_writer(writer) {}

  // Whether part of the document went to the writer already.
  bool written() const { return m_written; }

  // Writes the IRETURNVALUE (or the method's results) into `out`.
  Failure run(std::string& out) {
    // Extrinsic calls skip the table: their parameters are declared by the class's method, and
    // invoke() checks the namespace itself.
    if (!m_request.intrinsic) return invoke(out);
    struct Entry {
      const char* name;
      std::vector<const char*> params;
      Failure (Handler::*fn)(const IParams&, std::string&);
    };
    // One row for each supported operation: its name, the parameters readIParams() accepts for it,
    // and the method that runs it. A parameter that a handler is to read must be listed here too,
    // or the request is refused before the handler is reached.
    static const Entry kEntries[] = {
        {"EnumerateInstances",
         {"ClassName", "LocalOnly", "DeepInheritance", "IncludeQualifiers", "IncludeClassOrigin", "PropertyList"},
         &Handler::enumerateInstances},
        {"EnumerateInstanceNames", {"ClassName"}, &Handler::enumerateInstanceNames},
        {"GetInstance",
         {"InstanceName", "LocalOnly", "IncludeQualifiers", "IncludeClassOrigin", "PropertyList"},
         &Handler::getInstance},
        {"CreateInstance", {"NewInstance"}, &Handler::createInstance},
        {"ModifyInstance", {"ModifiedInstance", "IncludeQualifiers", "PropertyList"}, &Handler::modifyInstance},
        {"DeleteInstance", {"InstanceName"}, &Handler::deleteInstance},
        {"ReferenceNames", {"ObjectName", "ResultClass", "Role"}, &Handler::referenceNames},
        {"References",
         {"ObjectName", "ResultClass", "Role", "IncludeQualifiers", "IncludeClassOrigin", "PropertyList"},
         &Handler::references},
        {"EnumerateClassNames", {"ClassName", "DeepInheritance"}, &Handler::enumerateClassNames},
        {"EnumerateClasses",
         {"ClassName", "DeepInheritance", "LocalOnly", "IncludeQualifiers", "IncludeClassOrigin"},
         &Handler::enumerateClasses},
        {"GetClass",
         {"ClassName", "LocalOnly", "IncludeQualifiers", "IncludeClassOrigin", "PropertyList"},
         &Handler::getClass},
        {"EnumerateQualifiers", {}, &Handler::enumerateQualifiers},
        {"GetQualifier", {"QualifierName"}, &Handler::getQualifier},
    };
    for (const Entry& e : kEntries) {
      if (!sameName(e.name, m_request.methodName)) continue;
      // Comes after the name has matched, so an unsupported operation answers CIM_NOT_SUPPORTED
      // even in a namespace that is not served, while a supported one answers
      // CIM_INVALID_NAMESPACE there.
      if (!m_ops.servesNamespace(m_request.nameSpace))
        return failure(CIM_INVALID_NAMESPACE, "namespace " + m_request.nameSpace + " is not served");
      IParams params;
      Failure f = readIParams(m_request, e.params, &params);
      if (f.failed()) return f;
      return (this->*e.fn)(params, out);
    }
    return failure(CIM_NOT_SUPPORTED, "operation " + m_request.methodName + " is not supported");
  }

 private:
  const std::string& ns() const { return m_request.nameSpace; }

  // Whether the class's instances are the subscriptions' (in the interop
  // namespace only).
  bool kept(const CimClass* cls) const {
    // Accepts null, so the result of a class lookup can be passed straight in and an unknown class
    // simply counts as not kept.
    return cls && sameName(ns(), InteropNamespace::kName) && InteropSubscriptions::keeps(*cls);
  }
  std::vector<CimInstance> keptInstances(const CimClass* cls) const {
    // Having no keeper gives an empty list here, not the error keeper() reports: an enumeration in
    // the interop namespace must still answer with its other instances.
    if (!sameName(ns(), InteropNamespace::kName) || m_ops.subscriptions() == nullptr) return {};
    return m_ops.subscriptions()->enumerate(m_caller, *cls);
  }
  static Failure fromOutcome(const SubscriptionOutcome& o) { return failure(o.code, o.description); }
  Failure keeper(InteropSubscriptions** out) const {
    *out = m_ops.subscriptions();
    if (*out == nullptr) return failure(CIM_NOT_SUPPORTED, "this host keeps no subscriptions");
    return Failure();
  }

  // Looks in the classes the request's namespace shows, not in the whole repository. The caller
  // picks the status, as the operations differ: GetClass answers CIM_NOT_FOUND for a missing class
  // where the instance operations answer CIM_INVALID_CLASS.
  Failure knownClass(const std::string& name, int code, const CimClass** out) {
    *out = m_shown.find(name);
    if (*out == nullptr) return failure(code, "class " + name + " does not exist");
    return Failure();
  }

  // The instances of the class and its subclasses the interop namespace
  // holds, when the request is for it.
  std::vector<const CimInstance*> interopInstances(const CimClass* cls) const {
    if (!sameName(ns(), InteropNamespace::kName)) return {};
    // The lookup goes to the whole repository rather than to m_shown; the check above has already
    // limited the call to the interop namespace.
    return m_ops.interop().instancesOf(*cls, [this](const std::string& name) { return m_classes.find(name); });
  }

  // The class and every subclass served by an instance provider here.
  std::vector<const CimClass*> servedClasses(const CimClass* cls) const {
    // The class itself is put first because subclasses() gives only those below it. The order
    // matters to servedInstanceName(), which takes the first class that can read a name, and to
    // enumerations, which ask the providers in this order. An empty result means that no instance
    // provider serves this part of the class tree here.
    std::vector<const CimClass*> all{cls};
    std::vector<const CimClass*> below = m_classes.subclasses(cls->name, true);
    all.insert(all.end(), below.begin(), below.end());
    std::vector<const CimClass*> served;
    for (const CimClass* c : all) {
      if (m_ops.providerFor(c->name, ns(), false)) served.push_back(c);
    }
    return served;
  }

  Failure enumerateInstances(const IParams& params, std::string& out) {
    std::string className;
    // Left unset on purpose of the chain below: each boolParam() sets its flag first, and a chain
    // that stopped early returns before the flags are read.
    bool localOnly, deep, qualifiers, classOrigin;
    PropertyList properties;
    Failure f = classNameParam(params, true, &className);
    if (!f.failed()) f = boolParam(params, "LocalOnly", true, &localOnly);
    if (!f.failed()) f = boolParam(params, "DeepInheritance", true, &deep);
    if (!f.failed()) f = boolParam(params, "IncludeQualifiers", false, &qualifiers);
    if (!f.failed()) f = boolParam(params, "IncludeClassOrigin", false, &classOrigin);
    if (!f.failed()) f = propertyListParam(params, &properties);
    const CimClass* cls = nullptr;
    if (!f.failed()) f = knownClass(className, CIM_INVALID_CLASS, &cls);
    if (f.failed()) return f;
    // The providers get the flags in their context, and the formatting below applies
    // DeepInheritance, the property list and the class origin once more to what they return.
    const CallContext ctx = withFlags(m_caller, invocationFlags(localOnly, deep, qualifiers, classOrigin));
    // Each instance is written as the provider returns it, and the text
    // handed on in pieces: neither the instances nor the whole document are
    // ever held at once.
    auto emit = [&](const CimInstance& inst) {
      // Looked up by the instance's own class, which may be a subclass of the one asked for. The
      // lookup may give null, and instancePathOf() then leaves missing keys out.
      const CimClass* instClass = m_classes.find(inst.className());
      InstanceFormat format;
      format.cls = instClass;
      // Without DeepInheritance an instance of a subclass is cut down to what the requested class
      // has. If the client asks for A and the provider returns a B derived from A, then deep=false
      // limits the text to A's properties, and deep=true writes B's as well; an instance of A
      // itself is never limited.
      format.onlyPropertiesOf = deep || instClass == cls ? nullptr : cls;
      format.properties = properties ? &*properties : nullptr;
      format.includeClassOrigin = classOrigin;
      out += "<VALUE.NAMEDINSTANCE>";
      // The name needs only the class and keys: a path that has its keys
      // is written as it stands, without a copy.
      if (!inst.path().keys().empty()) writeInstanceName(out, inst.path());
      else writeInstanceName(out, instancePathOf(inst, instClass, ns()));
      // The name must come before the instance: that is the order of children in
      // VALUE.NAMEDINSTANCE.
      writeInstance(out, inst, format);
      out += "</VALUE.NAMEDINSTANCE>";
      // Called only between complete elements, so a piece handed on ends at the end of a
      // VALUE.NAMEDINSTANCE.
      return pass(out);
    };
    out += "<IRETURNVALUE>";
    // The three sources follow one another: the interop namespace's own instances, the kept
    // subscription instances, then the providers. The first two are empty in other namespaces. A
    // class without any source gives an empty IRETURNVALUE and success, unlike GetInstance, which
    // reports that no provider serves it.
    for (const CimInstance* inst : interopInstances(cls)) {
      if (!emit(*inst)) return failure(CIM_FAILED, "the client went away");
    }
    for (const CimInstance& inst : keptInstances(cls)) {
      if (!emit(inst)) return failure(CIM_FAILED, "the client went away");
    }
    f = fromProviders<InstanceSink>(
        cls,
        [&](const CimObjectPath& classPath, const InstanceSink& sink) {
          return m_ops.broker().enumerateInstances(ctx, classPath, properties, sink);
        },
        emit);
    if (f.failed()) return f;
    out += "</IRETURNVALUE>";
    return Failure();
  }

  // Enumerates the class through every served class's provider, each item
  // handed to `emit` as the provider returns it; `emit` writes it and passes
  // the text on (false when the client went away). `enumerate` is the
  // broker's call for one class path, with a sink of `Sink`.
  template <class Sink, class Enumerate, class Emit>
  Failure fromProviders(const CimClass* cls, Enumerate enumerate, Emit emit) {
    // The providers are asked one after another, and the first that fails ends the whole
    // enumeration, even if earlier ones have delivered items. No served class means no calls, and
    // success.
    for (const CimClass* served : servedClasses(cls)) {
      // The sink can only answer yes or no, so these two flags carry the reason for a stop out of
      // the callback.
      bool gone = false;
      bool unwritable = false;
      // Exceptions are caught inside the sink, so that one thrown while an item is written does
      // not travel through the broker and the provider's code that called it.
      RequestResult r = enumerate(CimObjectPath(ns(), served->name), Sink([&](auto&& item) {
                                    try {
                                      gone = !emit(item);
                                    } catch (const std::exception&) {
                                      // Half an element may be in the text: nothing more may follow.
                                      unwritable = true;
                                    }
                                    return !gone && !unwritable;
                                  }));
      // Both flags are tested before the provider's status: after a refused item that status no
      // longer tells why the enumeration ended, and an ok there would let a broken document be
      // closed as if it were whole.
      if (gone) return failure(CIM_FAILED, "the client went away");
      if (unwritable) return failure(CIM_FAILED, "the host could not complete the request");
      if (!r.ok()) return fromStatus(r.status, r);
    }
    return Failure();
  }

  // Hands the text so far to the writer once it is a piece's worth; false
  // when the writer could not take it.
  bool pass(std::string& out) {
    // Without a writer the text just keeps growing and is returned whole. With one, a piece goes
    // out at the first element that brings it to 32768 bytes: 32700 bytes are held back, and after
    // another 500-byte element all 33200 go out together. The first piece therefore also contains
    // the document's opening.
    if (m_writer == nullptr || out.size() < ResponseWriter::kPiece) return true;
    // Set before the write, because a write that fails may already have sent part of the piece,
    // and from then on a separate ERROR document is out of the question.
    m_written = true;
    if (!m_writer->write(out)) return false;
    // From here on `out` no longer begins with the document's opening, so the length respond()
    // remembered for it must not be used any more; m_written is what tells it so.
    out.clear();
    return true;
  }

  // Follows the same course as enumerateInstances(), but takes ClassName alone and passes the
  // caller's context on without flags. Paths are written as they are returned: there is no
  // instance here from which missing keys could be completed.
  Failure enumerateInstanceNames(const IParams& params, std::string& out) {
    std::string className;
    const CimClass* cls = nullptr;
    Failure f = classNameParam(params, true, &className);
    if (!f.failed()) f = knownClass(className, CIM_INVALID_CLASS, &cls);
    if (f.failed()) return f;
    // Streamed as EnumerateInstances is: neither the names nor the document
    // are ever held whole.
    auto emit = [&](const CimObjectPath& path) {
      writeInstanceName(out, path);
      return pass(out);
    };
    out += "<IRETURNVALUE>";
    for (const CimInstance* inst : interopInstances(cls)) {
      if (!emit(inst->path())) return failure(CIM_FAILED, "the client went away");
    }
    for (const CimInstance& inst : keptInstances(cls)) {
      if (!emit(inst.path())) return failure(CIM_FAILED, "the client went away");
    }
    f = fromProviders<PathSink>(
        cls,
        [&](const CimObjectPath& classPath, const PathSink& sink) {
          return m_ops.broker().enumerateInstanceNames(m_caller, classPath, sink);
        },
        emit);
    if (f.failed()) return f;
    out += "</IRETURNVALUE>";
    return Failure();
  }

  // For operations where the name must fit the very class it gives. servedInstanceName() is the
  // more lenient reader, which also tries subclasses.
  Failure instanceNameParam(const IParams& params, CimObjectPath* path) {
    const XmlElement* const* v = params.find("InstanceName");
    if (v == nullptr || *v == nullptr) return invalidParameter("InstanceName is required");
    std::string why;
    // An INSTANCENAME element carries no namespace, so the path gets the one the request names.
    path->setNameSpace(ns());
    if (!readInstanceName(*v, m_classes, path, &why)) return invalidParameter("InstanceName: " + why);
    return Failure();
  }

  // The class of a path must exist and have a provider here.
  Failure providedClass(const std::string& className, bool method, const CimClass** cls) {
    Failure f = knownClass(className, CIM_INVALID_CLASS, cls);
    if (f.failed()) return f;
    // Asks for a provider registered for exactly this class; one that serves only a base or a
    // subclass does not count. `method` selects whether a method or an instance provider is
    // needed.
    if (m_ops.providerFor((*cls)->name, ns(), method) == nullptr)
      return failure(CIM_NOT_SUPPORTED, std::string("no ") + (method ? "method" : "instance") +
                                            " provider serves class " + (*cls)->name);
    return Failure();
  }

  // The InstanceName of a GetInstance and the classes whose providers may
  // hold the instance: its class and the subclasses served here. A base
  // class may lack a key its subclasses declare (CIM_Job has no InstanceID
  // here, CIM_ConcreteJob has it as its key); such a name is read as a name
  // of the first served subclass that takes it, and keeps the class the
  // client named.
  Failure servedInstanceName(const IParams& params, CimObjectPath* path, std::vector<std::string>* served) {
    const XmlElement* const* v = params.find("InstanceName");
    if (v == nullptr || *v == nullptr) return invalidParameter("InstanceName is required");
    const char* className = (*v)->attribute("CLASSNAME");
    // A missing or unknown class is not refused yet: it leaves `candidates` empty, and the checks
    // at the end choose the error once it is known whether the name could be read.
    const CimClass* cls = className ? m_shown.find(className) : nullptr;
    const std::vector<const CimClass*> candidates = cls ? servedClasses(cls) : std::vector<const CimClass*>();
    std::string why;
    path->setNameSpace(ns());
    // The class the client named is tried first and its message is kept in `why`. If the
    // subclasses fail as well, the client hears about its own class and not about a subclass it
    // never mentioned.
    bool read = readInstanceName(*v, m_classes, path, &why);
    for (const CimClass* sub : candidates) {
      if (read) break;
      if (sub == cls) continue;
      CimObjectPath asSubclass;
      asSubclass.setNameSpace(ns());
      std::string ignored;
      if (readInstanceNameAs(*v, sub->name, m_classes, &asSubclass, &ignored)) {
        // Puts the client's class back after the keys were read with the subclass's declaration.
        // For a CIM_Job name with an InstanceID, the keys are typed through CIM_ConcreteJob, yet
        // the path still says CIM_Job, and `served` tells the broker which classes to try.
        asSubclass.setClassName(className);
        *path = asSubclass;
        read = true;
      }
    }
    // The order of these checks decides the answer: an unreadable name is an invalid parameter,
    // then comes a class this namespace does not show, and last a class without a provider.
    if (!read) return invalidParameter("InstanceName: " + why);
    if (cls == nullptr) return failure(CIM_INVALID_CLASS, "class " + path->className() + " does not exist");
    if (candidates.empty()) return failure(CIM_NOT_SUPPORTED, "no instance provider serves class " + cls->name);
    for (const CimClass* c : candidates) served->push_back(c->name);
    return Failure();
  }

  // Looks in three places in turn: the kept subscription instances, the interop namespace's own
  // instances, then the providers. The first two report success with nothing found when the name
  // is not theirs, and only then does the search go on; an error from either ends it.
  Failure getInstance(const IParams& params, std::string& out) {
    CimObjectPath path;
    bool localOnly, qualifiers, classOrigin;
    PropertyList properties;
    std::vector<std::string> served;
    Failure f = boolParam(params, "LocalOnly", true, &localOnly);
    if (!f.failed()) f = boolParam(params, "IncludeQualifiers", false, &qualifiers);
    if (!f.failed()) f = boolParam(params, "IncludeClassOrigin", false, &classOrigin);
    if (!f.failed()) f = propertyListParam(params, &properties);
    if (f.failed()) return f;
    InstanceFormat format;
    // Points into the local `properties`, which must stay alive and unchanged until the instance
    // has been written.
    format.properties = properties ? &*properties : nullptr;
    format.includeClassOrigin = classOrigin;
    CimInstance keptOne;
    f = keptInstanceNamed(params, &keptOne);
    if (f.failed()) return f;
    // An empty class name is the sign that the keeper was not responsible for this name.
    if (!keptOne.className().empty()) {
      format.cls = m_classes.find(keptOne.className());
      out += "<IRETURNVALUE>";
      writeInstance(out, keptOne, format);
      out += "</IRETURNVALUE>";
      return Failure();
    }
    const CimInstance* held = nullptr;
    f = interopInstanceNamed(params, &held);
    if (f.failed()) return f;
    if (held) {
      format.cls = m_classes.find(held->className());
      out += "<IRETURNVALUE>";
      writeInstance(out, *held, format);
      out += "</IRETURNVALUE>";
      return Failure();
    }
    f = servedInstanceName(params, &path, &served);
    if (f.failed()) return f;
    // GetInstance has no DeepInheritance parameter, so that flag is always off. LocalOnly reaches
    // the providers through this context alone; the formatting here does not apply it.
    const CallContext ctx = withFlags(m_caller, invocationFlags(localOnly, false, qualifiers, classOrigin));
    RequestResult r = m_ops.broker().getInstance(ctx, path, properties, served);
    if (!r.ok()) return fromStatus(r.status, r);
    // A provider may report success and still return nothing; the client must then get
    // CIM_NOT_FOUND and not an empty result.
    if (r.instances.empty()) return failure(CIM_NOT_FOUND, "no instance " + path.toString());
    // Takes the class of the instance returned, which can be a subclass of the one in the name.
    format.cls = m_classes.find(r.instances.front().className());
    out += "<IRETURNVALUE>";
    writeInstance(out, r.instances.front(), format);
    out += "</IRETURNVALUE>";
    return Failure();
  }

  // The subscription instance an InstanceName in the interop namespace
  // names; `found` stays empty when the name is of another class.
  Failure keptInstanceNamed(const IParams& params, CimInstance* found) {
    const XmlElement* const* v = params.find("InstanceName");
    if (v == nullptr || *v == nullptr) return invalidParameter("InstanceName is required");
    const char* className = (*v)->attribute("CLASSNAME");
    // A name without a class, or with one this namespace does not show, also passes as not kept;
    // servedInstanceName() gives the error for it later.
    if (!kept(className ? m_shown.find(className) : nullptr)) return Failure();
    CimObjectPath path;
    Failure f = instanceNameParam(params, &path);
    InteropSubscriptions* keeper = nullptr;
    if (!f.failed()) f = this->keeper(&keeper);
    if (f.failed()) return f;
    // The keeper's answer is final: when it does not have the instance, its failure goes to the
    // client and no provider is asked.
    return fromOutcome(keeper->get(m_caller, path, found));
  }

  // The interop namespace's own instance an InstanceName there names.
  // `found` stays null when the name is for the providers instead: outside
  // the interop namespace, or when a provider serves the class there and
  // none of the namespace's own instances matches. A class no provider
  // serves there has only those instances: a name of none is not found.
  Failure interopInstanceNamed(const IParams& params, const CimInstance** found) {
    *found = nullptr;
    if (!sameName(ns(), InteropNamespace::kName)) return Failure();
    const XmlElement* const* v = params.find("InstanceName");
    if (v == nullptr || *v == nullptr) return invalidParameter("InstanceName is required");
    const char* className = (*v)->attribute("CLASSNAME");
    const CimClass* cls = className ? m_shown.find(className) : nullptr;
    // Left to servedInstanceName(), which reports the unknown class.
    if (cls == nullptr) return Failure();
    const std::vector<const CimInstance*> held = interopInstances(cls);
    const bool provided = !servedClasses(cls).empty();
    // Returns before the name is read, because a name that only fits a subclass would fail below
    // with an invalid parameter, although servedInstanceName() could read it.
    if (held.empty() && provided) return Failure();
    CimObjectPath path;
    path.setNameSpace(ns());
    std::string why;
    if (!readInstanceName(*v, m_classes, &path, &why)) return invalidParameter("InstanceName: " + why);
    for (const CimInstance* inst : held) {
      const std::vector<CimObjectPath::Key>& keys = inst->path().keys();
      // Equal counts plus a match for each held key make the comparison independent of order: a
      // name giving B then A matches an instance keyed A, B, while one giving only A fails on the
      // count.
      bool same = keys.size() == path.keys().size();
      for (const CimObjectPath::Key& k : keys) {
        const CimValue* given = path.key(k.first);
        same = same && given != nullptr && *given == k.second;
      }
      if (same) {
        *found = inst;
        return Failure();
      }
    }
    // A provider may still know the instance, so success with `found` null lets getInstance() go
    // on to it.
    if (provided) return Failure();
    return failure(CIM_NOT_FOUND, "no instance " + path.toString());
  }

  Failure createInstance(const IParams& params, std::string& out) {
    const XmlElement* const* v = params.find("NewInstance");
    if (v == nullptr || *v == nullptr) return invalidParameter("NewInstance is required");
    const char* className = (*v)->attribute("CLASSNAME");
    // Tested ahead of readInstance(), which works with the whole repository: a class that exists
    // but belongs to another namespace would get past it. A missing CLASSNAME is left for
    // readInstance() to judge.
    if (className && m_shown.find(className) == nullptr)
      return failure(CIM_INVALID_CLASS, std::string("class ") + className + " does not exist");
    CimInstance instance;
    std::string why;
    if (!readInstance(*v, ns(), m_classes, &instance, &why)) return invalidParameter("NewInstance: " + why);
    // Subscription instances go to the keeper and never reach the broker from here; without a
    // keeper the request is refused as not supported.
    if (kept(m_shown.find(instance.className()))) {
      InteropSubscriptions* keeper = nullptr;
      Failure f = this->keeper(&keeper);
      if (f.failed()) return f;
      CimObjectPath created;
      f = fromOutcome(keeper->create(m_caller, instance, &created));
      if (f.failed()) return f;
      out += "<IRETURNVALUE>";
      writeInstanceName(out, created);
      out += "</IRETURNVALUE>";
      return Failure();
    }
    const CimClass* cls = nullptr;
    Failure f = providedClass(instance.className(), false, &cls);
    if (f.failed()) return f;
    RequestResult r = m_ops.broker().createInstance(m_caller, instance.path(), instance);
    if (!r.ok()) return fromStatus(r.status, r);
    out += "<IRETURNVALUE>";
    // The client is told the path the provider returned, which may hold keys it chose itself; if
    // it returned none, the path read from the request is answered.
    writeInstanceName(out, r.paths.empty() ? instance.path() : r.paths.front());
    out += "</IRETURNVALUE>";
    return Failure();
  }

  // Produces no output: success is an empty IMETHODRESPONSE. The instance's name and contents
  // arrive as two elements, which are read separately and must agree on the class.
  Failure modifyInstance(const IParams& params, std::string&) {
    const XmlElement* const* v = params.find("ModifiedInstance");
    if (v == nullptr || *v == nullptr) return invalidParameter("ModifiedInstance is required");
    if (!isElement(*v, "VALUE.NAMEDINSTANCE")) return invalidParameter("ModifiedInstance is not a named instance");
    const XmlElement* name = (*v)->firstChild();
    // The value must have exactly two children, name then instance; one alone or a third is
    // refused.
    const XmlElement* inst = name ? name->nextSibling() : nullptr;
    if (name == nullptr || inst == nullptr || inst->nextSibling())
      return invalidParameter("ModifiedInstance must hold an instance name and an instance");
    bool qualifiers;
    PropertyList properties;
    Failure f = boolParam(params, "IncludeQualifiers", true, &qualifiers);
    if (!f.failed()) f = propertyListParam(params, &properties);
    if (f.failed()) return f;
    CimObjectPath path;
    path.setNameSpace(ns());
    std::string why;
    const char* nameClass = name->attribute("CLASSNAME");
    // Checked against this namespace's classes, since readInstanceName() is given the whole
    // repository.
    if (nameClass && m_shown.find(nameClass) == nullptr)
      return failure(CIM_INVALID_CLASS, std::string("class ") + nameClass + " does not exist");
    if (!readInstanceName(name, m_classes, &path, &why)) return invalidParameter("ModifiedInstance: " + why);
    CimInstance instance;
    if (!readInstance(inst, ns(), m_classes, &instance, &why)) return invalidParameter("ModifiedInstance: " + why);
    if (!sameName(instance.className(), path.className()))
      return invalidParameter("ModifiedInstance: the instance is not of the class its name gives");
    // The path made from the given name becomes the instance's path, so the provider sees the same
    // keys in both of its arguments.
    instance.setPath(path);
    const CimClass* cls = nullptr;
    f = providedClass(path.className(), false, &cls);
    if (f.failed()) return f;
    // Only IncludeQualifiers applies to a modification; it defaults to true, so the flags are
    // usually 4 (CMPI_FLAG_IncludeQualifiers) and otherwise 0. The property list goes to the
    // broker as an argument of its own.
    const CallContext ctx = withFlags(m_caller, invocationFlags(false, false, qualifiers, false));
    RequestResult r = m_ops.broker().modifyInstance(ctx, path, instance, properties);
    if (!r.ok()) return fromStatus(r.status, r);
    return Failure();
  }

  Failure deleteInstance(const IParams& params, std::string&) {
    CimObjectPath path;
    const CimClass* cls = nullptr;
    Failure f = instanceNameParam(params, &path);
    if (f.failed()) return f;
    // The keeper decides on removing its own instances and its outcome is the answer, error or
    // not; other classes need an instance provider for exactly that class. Like ModifyInstance,
    // success writes no return value.
    if (kept(m_shown.find(path.className()))) {
      InteropSubscriptions* keeper = nullptr;
      f = this->keeper(&keeper);
      if (f.failed()) return f;
      return fromOutcome(keeper->remove(m_caller, path));
    }
    f = providedClass(path.className(), false, &cls);
    if (f.failed()) return f;
    RequestResult r = m_ops.broker().deleteInstance(m_caller, path);
    if (!r.ok()) return fromStatus(r.status, r);
    return Failure();
  }

  // The subscriptions that use a filter or listener destination; the
  // associations of other objects are not served.
  Failure referencingSubscriptions(const IParams& params, std::vector<CimInstance>* found) {
    const XmlElement* const* v = params.find("ObjectName");
    if (v == nullptr || *v == nullptr) return invalidParameter("ObjectName is required");
    // ObjectName may be a class or an instance, and the two elements keep the class in different
    // attributes: NAME on CLASSNAME, CLASSNAME on INSTANCENAME.
    const char* className = (*v)->attribute(isElement(*v, "CLASSNAME") ? "NAME" : "CLASSNAME");
    const CimClass* cls = className ? m_shown.find(className) : nullptr;
    if (cls == nullptr) return failure(CIM_INVALID_PARAMETER, std::string("class ") + (className ? className : "") +
                                                                  " does not exist");
    // A class name is refused even for a kept class, since references are looked up for one
    // particular instance. kept() is false outside the interop namespace, so there this refusal
    // meets any known class.
    if (!kept(cls) || !isElement(*v, "INSTANCENAME"))
      return failure(CIM_NOT_SUPPORTED, "associations of " + cls->name + " are not served");
    CimObjectPath target;
    target.setNameSpace(ns());
    std::string why;
    if (!readInstanceName(*v, m_classes, &target, &why)) return invalidParameter("ObjectName: " + why);
    std::string resultClass, role;
    // ResultClass and Role given as NULL count as absent. For ResultClass, only an element of
    // another kind or one without a NAME is an error; a class name that does not exist is accepted
    // and matches nothing.
    if (const XmlElement* const* rc = params.find("ResultClass")) {
      const char* name = *rc ? (*rc)->attribute("NAME") : nullptr;
      if (*rc && (!isElement(*rc, "CLASSNAME") || name == nullptr)) return invalidParameter("ResultClass is not a <CLASSNAME>");
      if (name) resultClass = name;
    }
    if (const XmlElement* const* r = params.find("Role")) {
      if (*r) role = elementText(*r);
    }
    InteropSubscriptions* keeper = nullptr;
    Failure f = this->keeper(&keeper);
    if (f.failed()) return f;
    for (CimInstance& s : keeper->referencing(m_caller, target, role)) {
      const CimClass* c = m_classes.find(s.className());
      // Subclasses of ResultClass pass the filter as well. An instance whose class the repository
      // does not know is dropped as soon as a filter is given, but kept without one.
      if (!resultClass.empty() && !(c && c->isA(resultClass))) continue;
      found->push_back(std::move(s));
    }
    return Failure();
  }

  // An association's path as ReferenceNames and References answer it: with
  // this host and the namespace.
  CimObjectPath fullPath(const CimInstance& instance) const {
    // A copy, so the instance itself keeps the path the keeper gave it and only the written one
    // gains the host.
    CimObjectPath path = instance.path();
    path.setNameSpace(ns());
    path.setHost(m_ops.interop().systemName());
    return path;
  }

  // An object that no subscription uses gives an empty IRETURNVALUE and success. The list is
  // complete before the first tag is written, so a failure leaves no text behind.
  Failure referenceNames(const IParams& params, std::string& out) {
    std::vector<CimInstance> found;
    Failure f = referencingSubscriptions(params, &found);
    if (f.failed()) return f;
    out += "<IRETURNVALUE>";
    for (const CimInstance& s : found) {
      out += "<OBJECTPATH>";
      writeReferencePath(out, fullPath(s));
      out += "</OBJECTPATH>";
    }
    out += "</IRETURNVALUE>";
    return Failure();
  }

  Failure references(const IParams& params, std::string& out) {
    bool classOrigin;
    PropertyList properties;
    Failure f = boolParam(params, "IncludeClassOrigin", false, &classOrigin);
    if (!f.failed()) f = propertyListParam(params, &properties);
    std::vector<CimInstance> found;
    if (!f.failed()) f = referencingSubscriptions(params, &found);
    if (f.failed()) return f;
    out += "<IRETURNVALUE>";
    // Each association is written as its full path followed by its contents, with the format built
    // anew because the class can differ from one to the next.
    for (const CimInstance& s : found) {
      InstanceFormat format;
      format.cls = m_classes.find(s.className());
      format.properties = properties ? &*properties : nullptr;
      format.includeClassOrigin = classOrigin;
      out += "<VALUE.OBJECTWITHPATH>";
      writeReferencePath(out, fullPath(s));
      writeInstance(out, s, format);
      out += "</VALUE.OBJECTWITHPATH>";
    }
    out += "</IRETURNVALUE>";
    return Failure();
  }

  // Shared by both class enumerations. The result holds classes below the named one, not that
  // class itself, and only such as the namespace shows.
  Failure classesBelow(const IParams& params, bool deepDefault, std::vector<const CimClass*>* out) {
    std::string className;
    bool deep;
    Failure f = classNameParam(params, false, &className);
    if (!f.failed()) f = boolParam(params, "DeepInheritance", deepDefault, &deep);
    if (f.failed()) return f;
    // Without a ClassName the name stays empty and is handed to subclasses() like that. A given
    // name is checked first, so an unknown class is an error and not an empty list, and is then
    // replaced by the spelling of its declaration.
    if (!className.empty()) {
      const CimClass* cls = nullptr;
      f = knownClass(className, CIM_INVALID_CLASS, &cls);
      if (f.failed()) return f;
      className = cls->name;
    }
    *out = m_shown.subclasses(className, deep);
    return Failure();
  }

  Failure enumerateClassNames(const IParams& params, std::string& out) {
    std::vector<const CimClass*> found;
    Failure f = classesBelow(params, false, &found);
    if (f.failed()) return f;
    out += "<IRETURNVALUE>";
    for (const CimClass* c : found) {
      out += "<CLASSNAME NAME=\"";
      appendXmlAttribute(out, c->name);
      out += "\"/>";
    }
    out += "</IRETURNVALUE>";
    return Failure();
  }

  // IncludeQualifiers defaults to true for class operations, whereas the operations that read
  // instances default it to false; the two must not be merged into one reader with common
  // defaults.
  Failure classFormat(const IParams& params, ClassFormat* format) {
    Failure f = boolParam(params, "LocalOnly", true, &format->localOnly);
    if (!f.failed()) f = boolParam(params, "IncludeQualifiers", true, &format->includeQualifiers);
    if (!f.failed()) f = boolParam(params, "IncludeClassOrigin", false, &format->includeClassOrigin);
    return f;
  }

  // Does not call pass(), so the answer collects whole in `out` even when there is a writer. The
  // parameters are checked completely before anything is written.
  Failure enumerateClasses(const IParams& params, std::string& out) {
    std::vector<const CimClass*> found;
    ClassFormat format;
    Failure f = classesBelow(params, false, &found);
    if (!f.failed()) f = classFormat(params, &format);
    if (f.failed()) return f;
    out += "<IRETURNVALUE>";
    for (const CimClass* c : found) writeClass(out, *c, format);
    out += "</IRETURNVALUE>";
    return Failure();
  }

  Failure getClass(const IParams& params, std::string& out) {
    std::string className;
    ClassFormat format;
    PropertyList properties;
    const CimClass* cls = nullptr;
    Failure f = classNameParam(params, true, &className);
    if (!f.failed()) f = classFormat(params, &format);
    if (!f.failed()) f = propertyListParam(params, &properties);
    // The class is looked up last, so a malformed parameter is reported in preference to a missing
    // class.
    if (!f.failed()) f = knownClass(className, CIM_NOT_FOUND, &cls);
    if (f.failed()) return f;
    format.properties = properties ? &*properties : nullptr;
    out += "<IRETURNVALUE>";
    writeClass(out, *cls, format);
    out += "</IRETURNVALUE>";
    return Failure();
  }

  Failure enumerateQualifiers(const IParams&, std::string& out) {
    out += "<IRETURNVALUE>";
    // Qualifier declarations come from the repository as a whole and are not divided by namespace,
    // so each served namespace gives the same list.
    for (const QualifierDecl& q : m_classes.qualifiers()) writeQualifierDeclaration(out, q);
    out += "</IRETURNVALUE>";
    return Failure();
  }

  Failure getQualifier(const IParams& params, std::string& out) {
    const XmlElement* const* v = params.find("QualifierName");
    // A NULL name is as wrong as a missing one here, and an element other than VALUE is refused
    // before its text is taken as a name.
    if (v == nullptr || *v == nullptr || !isElement(*v, "VALUE"))
      return invalidParameter("QualifierName is required, as a <VALUE>");
    const std::string name = elementText(*v);
    const QualifierDecl* q = m_classes.findQualifier(name);
    if (q == nullptr) return failure(CIM_NOT_FOUND, "qualifier " + name + " is not declared");
    out += "<IRETURNVALUE>";
    writeQualifierDeclaration(out, *q);
    out += "</IRETURNVALUE>";
    return Failure();
  }

  // Runs an extrinsic method: finds the class and method, converts the arguments to their declared
  // types, calls the provider and writes the return value and out-parameters. Unlike the intrinsic
  // operations it writes no IRETURNVALUE, as METHODRESPONSE holds RETURNVALUE and PARAMVALUE
  // elements directly.
  Failure invoke(std::string& out) {
    if (!m_ops.servesNamespace(ns()))
      return failure(CIM_INVALID_NAMESPACE, "namespace " + ns() + " is not served");
    CimObjectPath target;
    std::string why;
    // Needs a target with two children, the namespace path and then the class or instance name;
    // neither is checked for null here.
    const XmlElement* nameElement = m_request.target->firstChild()->nextSibling();
    const char* targetClass = isElement(nameElement, "CLASSNAME") ? nameElement->attribute("NAME")
                                                                  : nameElement->attribute("CLASSNAME");
    const CimClass* cls = nullptr;
    Failure f = knownClass(targetClass ? targetClass : "", CIM_INVALID_CLASS, &cls);
    if (f.failed()) return f;
    // Read only after the class was found in this namespace, so an unknown class answers
    // CIM_INVALID_CLASS and not a complaint about the path.
    if (!readObjectPath(m_request.target, m_classes, &target, &why)) return invalidParameter(why);
    const MethodDecl* method = cls->method(m_request.methodName);
    if (method == nullptr)
      return failure(CIM_METHOD_NOT_FOUND, "class " + cls->name + " has no method " + m_request.methodName);
    // Follows the method lookup, so a misspelt method is reported as such even where no provider
    // exists. A declared method without a method provider answers CIM_NOT_SUPPORTED.
    f = providedClass(cls->name, true, &cls);
    if (f.failed()) return f;

    MethodArgs args;
    for (const XmlElement* p = m_request.target->nextSibling(); p; p = p->nextSibling()) {
      if (!isElement(p, "PARAMVALUE")) return invalidParameter(std::string("unexpected <") + p->name() + ">");
      const char* name = p->attribute("NAME");
      if (name == nullptr || *name == '\0') return invalidParameter("<PARAMVALUE> without a NAME");
      const ParameterDecl* decl = method->parameter(name);
      // A parameter that is only an out-parameter is refused just like an undeclared one.
      if (decl == nullptr || !decl->isIn())
        return invalidParameter(std::string("method ") + method->name + " has no in-parameter " + name);
      // `args` holds the declared names of the parameters accepted so far, so a repeated one is
      // found even though it was stored under the declaration's spelling.
      for (const auto& a : args) {
        if (sameName(a.first, name)) return invalidParameter(std::string("parameter ") + name + " is given twice");
      }
      const XmlElement* value = p->firstChild();
      if (value && value->nextSibling())
        return invalidParameter(std::string("parameter ") + name + " holds more than one value");
      CimValue v;
      const char* paramType = p->attribute("PARAMTYPE");
      // The declared type governs the conversion; the client's PARAMTYPE is passed along as text,
      // empty when it gave none. `value` is null for a PARAMVALUE without content.
      if (!readDeclaredValue(value, decl->type, paramType ? paramType : "", m_classes, &v, &why))
        return invalidParameter("parameter " + decl->name + ": " + why);
      args.emplace_back(decl->name, v);
    }
    MethodResult r = m_ops.broker().invokeMethod(m_caller, target, method->name, args);
    if (!r.ok()) return fromStatus(r.status, r);
    // A method that returned no value gets no RETURNVALUE element at all.
    if (!r.returnValue.isNull()) {
      const char* type = cimTypeName(r.returnValue.type());
      out += "<RETURNVALUE PARAMTYPE=\"";
      // The type of the value actually returned is named; the declared return type steps in only
      // when that type has no CIM name.
      out += type ? type : cimTypeName(method->returnType);
      out += "\">";
      writeValue(out, r.returnValue);
      out += "</RETURNVALUE>";
    }
    for (const MethodResult::Arg& a : r.outArgs) {
      // Null out-parameters are left out of the answer, so a client sees them as absent.
      if (a.second.isNull()) continue;
      const ParameterDecl* decl = method->parameter(a.first);
      out += "<PARAMVALUE NAME=\"";
      // The declared spelling is preferred; an argument the method does not declare is still
      // written, under the name the provider used.
      appendXmlAttribute(out, decl ? decl->name : a.first);
      out += '"';
      // Clears the array bit, because PARAMTYPE names the element type: an array of strings is
      // announced as string, and the value element shows that it is an array.
      const CMPIType element = static_cast<CMPIType>(a.second.type() & ~CMPI_ARRAY);
      // An embedded instance travels as text, so its type is given as string and EmbeddedObject
      // tells the client to parse it.
      if (element == CMPI_instance) {
        out += " PARAMTYPE=\"string\" EmbeddedObject=\"instance\"";
      } else if (const char* type = cimTypeName(element)) {
        out += " PARAMTYPE=\"";
        out += type;
        out += '"';
      }
      out += '>';
      writeValue(out, a.second);
      out += "</PARAMVALUE>";
    }
    return Failure();
  }

  // These are references, not copies: the operations, request and caller's context must outlive
  // the Handler, which holds in respond(), where it is a local variable.
  const CimOperations& m_ops;
  const CimRequest& m_request;
  const CallContext& m_caller;
  const ClassRepository& m_classes;
  // The classes of the request's namespace: a class it does not show does
  // not exist there.
  const NamespaceClasses& m_shown;
  // Null when the caller wants the document in one string.
  ResponseWriter* m_writer;
  // Goes from false to true in pass() and never back; respond() relies on it to decide whether an
  // ERROR can still be sent.
  bool m_written = false;
};

}  // namespace

namespace {

// Joins the registrations' lists as they stand: a namespace named by two registrations appears
// twice in the result.
std::vector<std::string> namespacesOf(const std::vector<ProviderRegistration>& registrations) {
  std::vector<std::string> out;
  for (const ProviderRegistration& r : registrations) out.insert(out.end(), r.nameSpaces.begin(), r.nameSpaces.end());
  return out;
}

// The interop namespace's own classes and their subclasses.
bool isInteropClass(const CimClass& cls) {
  for (const std::string& name : InteropNamespace::classNames()) {
    if (cls.isA(name)) return true;
  }
  return false;
}

// Whether a registration serves the class in the interop namespace
// (`interop`) or in another one.
bool registered(const std::vector<ProviderRegistration>& registrations, const CimClass& cls, bool interop) {
  // A class can have several registrations, so the search goes on past one whose namespaces do not
  // fit. A class registered for both the interop namespace and another gives true for either value
  // of `interop`. Whether the registration is for instances or methods plays no part.
  for (const ProviderRegistration& r : registrations) {
    if (!sameName(r.className, cls.name)) continue;
    for (const std::string& ns : r.nameSpaces) {
      if (sameName(ns, InteropNamespace::kName) == interop) return true;
    }
  }
  return false;
}

// The classes of the interop namespace alone: its own, and those
// registered for it and for no other namespace.
bool interopOnly(const std::vector<ProviderRegistration>& registrations, const CimClass& cls) {
  // The interop namespace's own classes count even if a registration names them for another
  // namespace as well; shownOutsideInterop() deals with that case before it asks here.
  return isInteropClass(cls) || (registered(registrations, cls, true) && !registered(registrations, cls, false));
}

// What the other namespaces show: the classes registered for them, and
// every class that is neither of the interop namespace alone nor a base of
// one (a base they need as well comes in as the base of their own).
bool shownOutsideInterop(const ClassRepository& classes, const std::vector<ProviderRegistration>& registrations,
                         const CimClass& cls) {
  // Must come first: a registration outside the interop namespace shows the class whatever the
  // later tests would say.
  if (registered(registrations, cls, false)) return true;
  if (interopOnly(registrations, cls)) return false;
  // Hides a base on account of one interop-only subclass. Say X has the subclasses A, for the
  // interop namespace alone, and B, an ordinary class: X is refused here because of A, but B is
  // accepted and brings X back in as its base. With A alone, X stays hidden.
  for (const CimClass* c : classes.classes()) {
    if (c != &cls && c->isA(cls.name) && interopOnly(registrations, *c)) return false;
  }
  return true;
}

}  // namespace

// The initialisers depend on member order: m_registrations takes over the argument, so what
// follows must read the member and not the emptied parameter, and both class views use m_classes
// and m_registrations through `this`. Moving those members below the views in the class would let
// the selections read them before they exist.
CimOperations::CimOperations(Host::Broker& broker, const ClassRepository& classes,
                             std::vector<ProviderRegistration> registrations)
    : m_broker(broker),
      m_classes(classes),
      m_registrations(std::move(registrations)),
      m_interop(namespacesOf(m_registrations), localSystemName(), ZARN_CIMD_VERSION),
      m_interopClasses(classes,
                       [this](const CimClass& c) { return isInteropClass(c) || registered(m_registrations, c, true); }),
      m_otherClasses(classes,
                     [this](const CimClass& c) { return shownOutsideInterop(m_classes, m_registrations, c); }) {}

const NamespaceClasses& CimOperations::classesIn(const std::string& nameSpace) const {
  // Any name but the interop namespace's gets the common view, even one that is not served. Being
  // given a view thus proves nothing; servesNamespace() has to be asked separately, as the Handler
  // does.
  return sameName(nameSpace, InteropNamespace::kName) ? m_interopClasses : m_otherClasses;
}

bool CimOperations::servesNamespace(const std::string& nameSpace) const {
  // The interop namespace is served even if no registration mentions it; others exist only through
  // the registrations.
  if (sameName(nameSpace, InteropNamespace::kName)) return true;
  for (const ProviderRegistration& r : m_registrations) {
    for (const std::string& ns : r.nameSpaces) {
      if (sameName(ns, nameSpace)) return true;
    }
  }
  return false;
}

const ProviderRegistration* CimOperations::providerFor(const std::string& className,
                                                       const std::string& nameSpace, bool method) const {
  for (const ProviderRegistration& r : m_registrations) {
    // Matches the class name itself and never a base class; servedClasses() is what covers
    // subclasses. A registration for methods alone is passed over when an instance provider is
    // wanted, and the reverse. The first match wins, and the pointer returned leads into
    // m_registrations, so it is valid as long as this object.
    if (!sameName(r.className, className) || !(method ? r.method : r.instance)) continue;
    for (const std::string& ns : r.nameSpaces) {
      if (sameName(ns, nameSpace)) return &r;
    }
  }
  return nullptr;
}

std::string CimOperations::respond(const CimRequest& request, const CallContext& caller,
                                   OperationOutcome* outcome) const {
  // A null writer means that nothing is sent early, so this form always returns a complete
  // document.
  return respond(request, caller, outcome, nullptr);
}

std::string CimOperations::respond(const CimRequest& request, const CallContext& caller, OperationOutcome* outcome,
                                   ResponseWriter* writer) const {
  std::string out;
  openResponse(out, request);
  // Marks the end of the opening. It is valid for cutting back only as long as no piece has gone
  // to the writer.
  const std::size_t head = out.size();
  Handler handler(*this, request, caller, writer);
  const Failure f = handler.run(out);
  if (outcome) {
    outcome->cimStatus = f.code;
    outcome->description = f.description;
    // A caller that passes a writer should pass an outcome too: an empty return value is otherwise
    // the only sign that the document broke off.
    outcome->cutOff = f.failed() && handler.written();
  }
  if (f.failed()) {
    // Part of the document is already with the receiver, so neither an ERROR nor the end tags may
    // follow; whatever is still in `out` is dropped.
    if (handler.written()) return std::string();
    // Removes the half-written result but keeps the opening. If a provider fails after a few
    // instances and nothing was sent, those instances vanish and the client gets a whole document
    // with just the ERROR.
    out.resize(head);
    writeError(out, f.code, f.description);
  }
  // After an enumeration that sent pieces, `out` holds what came after the last one, perhaps
  // little more than end tags, and the caller must send it after them.
  closeResponse(out, request);
  return out;
}

// Needs only the request's message ID, method name and kind of call, and touches neither the
// broker nor the classes, so it can answer when normal processing could not.
std::string CimOperations::errorResponse(const CimRequest& request, int code, const std::string& description) {
  std::string out;
  openResponse(out, request);
  writeError(out, code, description);
  closeResponse(out, request);
  return out;
}

}  // namespace CimXml
}  // namespace ZARN
