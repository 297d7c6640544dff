// The provider of ZARN_Authentication: session tokens for the calling user.
// The class has no instances, only two static methods.
#ifndef ZARN_AUTHENTICATION_PROVIDER_H
#define ZARN_AUTHENTICATION_PROVIDER_H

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

  int CreateSessionToken(Property<String>& Token, Property<uint32>& return_value);
  int DeleteSessionToken(const Property<String>& Token, Property<uint32>& return_value);
};

}  // namespace cimple

#endif
