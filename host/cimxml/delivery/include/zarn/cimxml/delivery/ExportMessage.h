// The CIM-XML of an export: the ExportIndication request a host sends a
// listener, and the listener's answer.
#ifndef ZARN_CIMXML_DELIVERY_EXPORTMESSAGE_H
#define ZARN_CIMXML_DELIVERY_EXPORTMESSAGE_H

#include <string>
#include <vector>

#include "zarn/host/CimInstance.h"

namespace ZARN {
namespace CimXml {

// The request's body, the indication as its NewIndication parameter.
// Embedded instances (SourceInstance, PreviousInstance) go as string
// properties marked EmbeddedObject="instance", their INSTANCE escaped in
// the VALUE, which is what listeners of every make read.
std::string exportIndicationRequest(const Host::CimInstance& indication, unsigned long long messageId);

// The HTTP headers that go with it, "Name: value".
const std::vector<std::string>& exportRequestHeaders();

// Whether the body of a listener's HTTP 200 answer says the indication was
// taken: an EXPMETHODRESPONSE without ERROR. False with `error` for an
// ERROR (its code and description) or an answer that is not one.
bool readExportResponse(const std::string& body, std::string* error);

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_DELIVERY_EXPORTMESSAGE_H
