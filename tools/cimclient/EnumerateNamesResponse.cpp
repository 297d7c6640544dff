/*
 * Walks an answer document from its root down to IMETHODRESPONSE and reduces it to a refusal or a
 * count of names. The return value tells whether the answer could be understood, not whether the
 * broker agreed: a well-formed refusal returns true with `refused` set, so callers must look at
 * both.
 */
#include "cimclient/EnumerateNamesResponse.h"

#include <strings.h>
#include <tinyxml.h>

#include "cimclient/CimXml.h"

namespace ZARN {
namespace CimClient {

namespace {

// Passes null through, so the nested calls below need just one check at the end, whichever level
// is absent.
const TiXmlElement* firstChild(const TiXmlElement* element, const char* name) {
  return element != nullptr ? element->FirstChildElement(name) : nullptr;
}

}  // namespace

bool parseEnumerateInstanceNamesResponse(const std::string& body, InstanceNamesResponse& response,
                                         std::string& error) {
  // Clears the results of an earlier parse, as nameCount is counted up from zero.
  response = InstanceNamesResponse();
  TiXmlDocument document;
  if (!parseCimDocument(body, document, error)) return false;
  const TiXmlElement* answer = firstChild(
      firstChild(firstChild(document.RootElement(), "MESSAGE"), "SIMPLERSP"), "IMETHODRESPONSE");
  if (answer == nullptr) {
    error = "the response holds no IMETHODRESPONSE";
    return false;
  }
  const char* name = answer->Attribute("NAME");
  if (name == nullptr || strcasecmp(name, "EnumerateInstanceNames") != 0) {
    error = std::string("the response answers \"") + (name != nullptr ? name : "") +
            "\", not \"EnumerateInstanceNames\"";
    return false;
  }
  if (const TiXmlElement* refusal = answer->FirstChildElement("ERROR")) {
    if (!readCimError(*refusal, response.errorCode, response.errorDescription)) {
      error = "the ERROR of the response has no numeric CODE";
      return false;
    }
    response.refused = true;
    return true;
  }
  // An empty result may come without IRETURNVALUE at all.
  const TiXmlElement* names = answer->FirstChildElement("IRETURNVALUE");
  // Without IRETURNVALUE the loop does not run and the count stays 0, which is a valid answer.
  for (const TiXmlElement* item = names != nullptr ? names->FirstChildElement() : nullptr;
       item != nullptr; item = item->NextSiblingElement()) {
    if (item->ValueStr() != "INSTANCENAME") {
      error = "the response returns " + item->ValueStr() + ", not instance names";
      return false;
    }
    ++response.nameCount;
  }
  return true;
}

}  // namespace CimClient
}  // namespace ZARN
