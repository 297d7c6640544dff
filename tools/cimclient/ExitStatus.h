// The exit statuses the stack's CIM clients share, so that a script or unit
// reads the same number the same way whichever of them ran.
#ifndef ZARN_TOOLS_CIMCLIENT_EXITSTATUS_H
#define ZARN_TOOLS_CIMCLIENT_EXITSTATUS_H

namespace ZARN {
namespace CimClient {

enum ExitStatus {
  kExitSuccess = 0,      // the broker answered the request
  kExitRefused = 1,      // the broker answered with a CIM error
  kExitUsage = 2,        // bad command line or object path; nothing sent
  kExitSettings = 3,     // bad settings or password file; nothing sent
  kExitConnection = 4,   // the broker could not be reached or did not answer in time
  kExitBadResponse = 5,  // the broker answered with an HTTP error or an unreadable response
};

}  // namespace CimClient
}  // namespace ZARN

#endif
