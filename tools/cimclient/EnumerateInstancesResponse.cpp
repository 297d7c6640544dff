#include "cimclient/EnumerateInstancesResponse.h"

#include <strings.h>
#include <tinyxml.h>

#include "cimclient/CimXml.h"

namespace ZARN {
namespace CimClient {

namespace {

const TiXmlElement* firstChild(const TiXmlElement* element, const char* name) {
  return element != nullptr ? element->FirstChildElement(name) : nullptr;
}

// The IMETHODRESPONSE of `operation` in `document`, or null with `error`;
// a refusal is read into `response`.
const TiXmlElement* answerOf(const TiXmlDocument& document, const char* operation,
                             InstancesResponse& response, std::string& error) {
  const TiXmlElement* answer = firstChild(
      firstChild(firstChild(document.RootElement(), "MESSAGE"), "SIMPLERSP"), "IMETHODRESPONSE");
  if (answer == nullptr) {
    error = "the response holds no IMETHODRESPONSE";
    return nullptr;
  }
  const char* name = answer->Attribute("NAME");
  if (name == nullptr || strcasecmp(name, operation) != 0) {
    error = std::string("the response answers \"") + (name != nullptr ? name : "") + "\", not \"" +
            operation + "\"";
    return nullptr;
  }
  if (const TiXmlElement* refusal = answer->FirstChildElement("ERROR")) {
    if (!readCimError(*refusal, response.errorCode, response.errorDescription)) {
      error = "the ERROR of the response has no numeric CODE";
      return nullptr;
    }
    response.refused = true;
  }
  return answer;
}

}  // namespace

bool parseEnumerateInstancesResponse(const std::string& body, InstancesResponse& response,
                                     std::string& error) {
  response = InstancesResponse();
  TiXmlDocument document;
  if (!parseCimDocument(body, document, error)) return false;
  const TiXmlElement* answer = answerOf(document, "EnumerateInstances", response, error);
  if (answer == nullptr) return false;
  if (response.refused) return true;
  const TiXmlElement* values = answer->FirstChildElement("IRETURNVALUE");
  for (const TiXmlElement* item = values != nullptr ? values->FirstChildElement() : nullptr;
       item != nullptr; item = item->NextSiblingElement()) {
    const TiXmlElement* instance = item->FirstChildElement("INSTANCE");
    if (item->ValueStr() != "VALUE.NAMEDINSTANCE" || instance == nullptr) {
      error = "the response returns " + item->ValueStr() + ", not named instances";
      return false;
    }
    CimInstance read;
    if (!readInstance(*instance, read, error)) return false;
    if (const TiXmlElement* name = item->FirstChildElement("INSTANCENAME")) readInstanceName(*name, read);
    response.instances.push_back(std::move(read));
  }
  return true;
}

bool parseGetInstanceResponse(const std::string& body, InstancesResponse& response, std::string& error) {
  response = InstancesResponse();
  TiXmlDocument document;
  if (!parseCimDocument(body, document, error)) return false;
  const TiXmlElement* answer = answerOf(document, "GetInstance", response, error);
  if (answer == nullptr) return false;
  if (response.refused) return true;
  const TiXmlElement* instance = firstChild(answer->FirstChildElement("IRETURNVALUE"), "INSTANCE");
  if (instance == nullptr) {
    error = "the response returns no instance";
    return false;
  }
  CimInstance read;
  if (!readInstance(*instance, read, error)) return false;
  response.instances.push_back(std::move(read));
  return true;
}

}  // namespace CimClient
}  // namespace ZARN
