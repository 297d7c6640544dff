// The URL of a CIM-XML listener, as a destination names it.
#ifndef ZARN_CIMXML_DELIVERY_LISTENERURL_H
#define ZARN_CIMXML_DELIVERY_LISTENERURL_H

#include <string>

namespace ZARN {
namespace CimXml {

// Whether `url` is an http or https URL with a host, which is all an export
// may be sent to; false with `error` saying why not (without the URL's
// user or password, should it carry one).
bool checkListenerUrl(const std::string& url, std::string* error);

// The URL for the log: a user and password in it are left out, and so is
// anything of a text that is not a URL at all.
std::string urlForLog(const std::string& url);

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_DELIVERY_LISTENERURL_H
