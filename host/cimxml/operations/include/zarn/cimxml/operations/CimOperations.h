// The CIM operations the host serves, from a parsed request to the CIM-XML
// response: the instance operations and extrinsic methods go to the
// providers through the broker, the class operations are answered from the
// class repository.
//
//   EnumerateInstances, EnumerateInstanceNames   every provider of the class
//                                                and of its subclasses
//   GetInstance, CreateInstance, ModifyInstance,
//   DeleteInstance                               the provider of the class
//   EnumerateClassNames, EnumerateClasses,
//   GetClass, EnumerateQualifiers, GetQualifier  the repository
//   METHODCALL on a class or instance path       the provider of the class
//   ReferenceNames, References                   in the interop namespace, of
//                                                a filter or listener
//                                                destination: the
//                                                subscriptions using it
//
// The subscription instances of the interop namespace (filters, listener
// destinations, subscriptions) are kept by InteropSubscriptions instead of
// a provider.
//
// The interop namespace (InteropNamespace.h) is served beside the
// registrations' namespaces; enumerations and GetInstance there also answer
// its instances. Each namespace shows only its own classes (classesIn): a
// class of another one does not exist there.
//
// Every other intrinsic operation answers CIM_ERR_NOT_SUPPORTED. Values in
// requests are converted to the types the classes declare; a value that does
// not fit, a parameter the operation or method does not have, and a
// property or key the class does not declare answer
// CIM_ERR_INVALID_PARAMETER.
#ifndef ZARN_CIMXML_CIMOPERATIONS_H
#define ZARN_CIMXML_CIMOPERATIONS_H

#include <string>
#include <vector>

#include "zarn/cimxml/repository/ClassRepository.h"
#include "zarn/cimxml/operations/CimRequest.h"
#include "zarn/cimxml/repository/InteropNamespace.h"
#include "zarn/cimxml/repository/NamespaceClasses.h"
#include "zarn/cimxml/subscriptions/InteropSubscriptions.h"
#include "zarn/host/Broker.h"
#include "zarn/host/CallContext.h"
#include "zarn/host/ProviderRegistration.h"

namespace ZARN {
namespace CimXml {

// How a request ended, for the host's log.
struct OperationOutcome {
  int cimStatus = 0;
  std::string description;
  // The answer failed after part of it had gone to the ResponseWriter: what
  // was written cannot be completed, the receiver must end it as broken.
  bool cutOff = false;
};

// Takes a long response document in pieces while it is being produced, so
// that it is never held whole.
class ResponseWriter {
 public:
  virtual ~ResponseWriter() = default;
  // The next piece of the document; false when it could not be sent (the
  // client is gone): the rest is not produced.
  virtual bool write(const std::string& piece) = 0;

  // About the size of each piece.
  static constexpr std::size_t kPiece = 32 * 1024;
};

class CimOperations {
 public:
  // The broker must have the registrations' providers registered already;
  // the registrations also say which namespaces are served.
  CimOperations(Host::Broker& broker, const ClassRepository& classes,
                std::vector<Host::ProviderRegistration> registrations);

  // The whole response document: a MESSAGE with the request's ID holding the
  // IMETHODRESPONSE or METHODRESPONSE, with a result or an ERROR.
  std::string respond(const CimRequest& request, const Host::CallContext& caller,
                      OperationOutcome* outcome = nullptr) const;
  // The same, with the beginning of a long enumeration given to `writer` as
  // it is produced (nothing before the first ResponseWriter::kPiece bytes,
  // so that an early failure still answers a whole ERROR document); returns
  // the rest of the document. When outcome->cutOff is set the rest is
  // empty and the document cannot be completed.
  std::string respond(const CimRequest& request, const Host::CallContext& caller, OperationOutcome* outcome,
                      ResponseWriter* writer) const;

  // A response document holding only an ERROR, for a request that could
  // not be answered otherwise (the host ran out of memory, say).
  static std::string errorResponse(const CimRequest& request, int code, const std::string& description);

  bool servesNamespace(const std::string& nameSpace) const;

  // The keeper of the interop namespace's subscription instances
  // (filters, listener destinations, subscriptions); without one they
  // cannot be created. Set before the first request.
  void setSubscriptions(InteropSubscriptions* subscriptions) { m_subscriptions = subscriptions; }
  InteropSubscriptions* subscriptions() const { return m_subscriptions; }

 // The registration serving the class in the namespace with an instance
  // (or method) provider, or null.
  const Host::ProviderRegistration* providerFor(const std::string& className,
                                                const std::string& nameSpace, bool method) const;

  Host::Broker& broker() const { return m_broker; }
  const ClassRepository& classes() const { return m_classes; }
  const InteropNamespace& interop() const { return m_interop; }
  // The classes a namespace shows: the interop namespace its own classes
  // (InteropNamespace::classNames, with their subclasses) and the classes
  // registered for it, with their bases; every other namespace all classes
  // but those of the interop namespace alone (its own, and those registered
  // for it only) and the bases only they need. A class registered for a
  // namespace is shown there in any case.
  const NamespaceClasses& classesIn(const std::string& nameSpace) const;

 private:

  Host::Broker& m_broker;
  const ClassRepository& m_classes;
  std::vector<Host::ProviderRegistration> m_registrations;
  InteropNamespace m_interop;
  NamespaceClasses m_interopClasses;
  NamespaceClasses m_otherClasses;
  InteropSubscriptions* m_subscriptions = nullptr;
};

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_CIMOPERATIONS_H
