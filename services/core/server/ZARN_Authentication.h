// Session tokens for the calling user: two static methods, no properties,
// no instances.
#ifndef ZARN_CORE_ZARN_AUTHENTICATION_H
#define ZARN_CORE_ZARN_AUTHENTICATION_H

#include <cimple/cimple.h>

namespace cimple {

struct ZARN_Authentication : Instance {
  static const Meta_Class static_meta_class;
  CIMPLE_INSTANCE_OPS(ZARN_Authentication)
};

// The record of the static method CreateSessionToken.
struct ZARN_Authentication_CreateSessionToken_method : Instance {
  Property<String> Token;
  Property<uint32> return_value;

  static const Meta_Class static_meta_class;
  CIMPLE_INSTANCE_OPS(ZARN_Authentication_CreateSessionToken_method)
};

// The record of the static method DeleteSessionToken.
struct ZARN_Authentication_DeleteSessionToken_method : Instance {
  Property<String> Token;
  Property<uint32> return_value;

  static const Meta_Class static_meta_class;
  CIMPLE_INSTANCE_OPS(ZARN_Authentication_DeleteSessionToken_method)
};

namespace meta {
// Descriptions of the features ZARN_Authentication declares; its subclasses list the same
// objects for what they inherit.
extern const Meta_Method ZARN_Authentication_CreateSessionToken;
extern const Meta_Method ZARN_Authentication_DeleteSessionToken;
}  // namespace meta

}  // namespace cimple

#endif
