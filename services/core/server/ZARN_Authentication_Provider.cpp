#include "ZARN_Authentication_Provider.h"

namespace cimple {

// Unlike the scheduler's providers this one keeps nothing alive, so it does
// not forbid unloading.
int ZARN_Authentication_Provider::load() { return STATUS_OK; }

int ZARN_Authentication_Provider::unload() { return STATUS_OK; }

int ZARN_Authentication_Provider::get_instance(const ZARN_Authentication*,
                                               ZARN_Authentication*&) {
  return GET_INSTANCE_UNSUPPORTED;
}

int ZARN_Authentication_Provider::enum_instances(const ZARN_Authentication*,
                                                 Enum_Instances_Handler<ZARN_Authentication>*) {
  return STATUS_OK;  // the class has no instances
}

int ZARN_Authentication_Provider::create_instance(ZARN_Authentication*) {
  return CREATE_INSTANCE_UNSUPPORTED;
}

int ZARN_Authentication_Provider::delete_instance(const ZARN_Authentication*) {
  return DELETE_INSTANCE_UNSUPPORTED;
}

int ZARN_Authentication_Provider::modify_instance(const ZARN_Authentication*,
                                                  const ZARN_Authentication*) {
  return MODIFY_INSTANCE_UNSUPPORTED;
}

int ZARN_Authentication_Provider::CreateSessionToken(Property<String>& Token,
                                                     Property<uint32>& return_value) {
  // Not yet: sessions need the session files. A failed call hands out an
  // empty token, never the one the client sent.
  Token.set(String());
  return_value.set(1);
  return STATUS_OK;
}

int ZARN_Authentication_Provider::DeleteSessionToken(const Property<String>&,
                                                     Property<uint32>& return_value) {
  // Not yet: sessions need the session files.
  return_value.set(1);
  return STATUS_OK;
}

}  // namespace cimple
