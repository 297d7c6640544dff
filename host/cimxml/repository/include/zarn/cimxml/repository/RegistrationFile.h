// Reads a provider registration file in sblim-sfcb's format: one stanza per
// class, the class name in brackets and "key: value" lines below it.
//
//   [ZARN_ScheduledJob]
//      provider: ZARN_ScheduledJob_Provider
//      location: ZARN_Internal_Module
//      type: instance method
//      namespace: root/cimv2
//
// "provider" and "location" are required; "type" (instance, method,
// association, indication; default instance) and "namespace" (one or more,
// separated by blanks; default root/cimv2) are read; other keys ("group",
// "unload", ...) are sfcb's and are accepted without effect here. Lines
// starting with '#' are comments.
#ifndef ZARN_CIMXML_REGISTRATIONFILE_H
#define ZARN_CIMXML_REGISTRATIONFILE_H

#include <string>
#include <vector>

#include "zarn/host/ProviderRegistration.h"

namespace ZARN {
namespace CimXml {

// False with `error` ("FILE:LINE: what") for a line that is not read, a
// stanza without provider or location, or one that names only an MI type the
// host does not serve (association). "indication" sets the registration's
// `indication`: the stanza's class is an indication class the provider
// delivers.
bool readRegistrations(const std::string& text, const std::string& fileName,
                       std::vector<Host::ProviderRegistration>* registrations, std::string* error);

bool readRegistrationFile(const std::string& path,
                          std::vector<Host::ProviderRegistration>* registrations,
                          std::string* error);

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_REGISTRATIONFILE_H
