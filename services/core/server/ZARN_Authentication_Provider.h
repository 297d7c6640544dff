// The provider of ZARN_Authentication: session tokens for the calling user.
// The class has no instances, only two static methods.
//
// The calling user is always the request's principal, never a parameter, so
// a client can only make and end sessions of its own user. A request without
// a usable principal is refused by both methods.
#ifndef ZARN_AUTHENTICATION_PROVIDER_H
#define ZARN_AUTHENTICATION_PROVIDER_H

#include <string>

#include "ZARN_Authentication.h"

namespace cimple {

class ZARN_Authentication_Provider {
 public:
  typedef ZARN_Authentication Class;

  ZARN_Authentication_Provider() = default;
  ~ZARN_Authentication_Provider() = default;

  int load();
  int unload();
  int get_instance(const ZARN_Authentication* model, ZARN_Authentication*& instance);
  int enum_instances(const ZARN_Authentication* model,
                     Enum_Instances_Handler<ZARN_Authentication>* handler);
  int create_instance(ZARN_Authentication* instance);
  int delete_instance(const ZARN_Authentication* instance);
  int modify_instance(const ZARN_Authentication* model, const ZARN_Authentication* instance);

  // Expires stale sessions, then makes a session for the calling user and
  // hands out its token; return_value 0, or 1 with an empty Token.
  int CreateSessionToken(Property<String>& Token, Property<uint32>& return_value);
  // Ends the calling user's session Token; return_value 0 when it was removed.
  int DeleteSessionToken(const Property<String>& Token, Property<uint32>& return_value);

  // Removes the sessions older than the time-out or dated in the future,
  // at most about once a second.
  static void removeStaleSessions();
  // The request's principal; empty outside a request or without one.
  static std::string getUsername();
};

}  // namespace cimple

#endif
