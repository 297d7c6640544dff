#include "ZARN_Authentication_Provider.h"

#include <string>

#include "CallingUser.h"
#include "SessionLimit.h"
#include "SchedulerImpl.h"
#include "SessionStore.h"
#include "zarn/SessionFile.h"

namespace cimple {

namespace {

// One store for the process (the job runs use it too): it remembers when it
// last looked over the directory and which sessions each user holds.
SessionStore& sessionStore() { return processSessionStore(); }

}  // namespace

// The three providers share one process; whichever the broker loads first
// brings up the scheduler, whose thread must then stay: never unload.
int ZARN_Authentication_Provider::load() {
  cimom::allow_unload(false);
  SchedulerImpl::getDefaultScheduler();
  return STATUS_OK;
}

int ZARN_Authentication_Provider::unload() {
  SchedulerImpl::endRuns();
  return STATUS_OK;
}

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

std::string ZARN_Authentication_Provider::getUsername() { return callingUser(); }

void ZARN_Authentication_Provider::removeStaleSessions() { sessionStore().removeStaleWhenDue(); }

int ZARN_Authentication_Provider::CreateSessionToken(Property<String>& Token,
                                                     Property<uint32>& return_value) {
  // A failed call hands out an empty token, never the one the client sent.
  Token.set(String());
  return_value.set(1);
  try {
    // Without a calling user nothing is touched, not even stale sessions.
    std::string user = getUsername();
    if (!ZARN::isSessionUser(user)) return STATUS_OK;
    removeStaleSessions();
    std::string token;
    if (!sessionStore().create(user, token)) return STATUS_OK;
    Token.set(String(token));
    return_value.set(0);
  } catch (...) {
    // Out of memory; the outcome stays "failed".
  }
  return STATUS_OK;
}

int ZARN_Authentication_Provider::DeleteSessionToken(const Property<String>& Token,
                                                     Property<uint32>& return_value) {
  return_value.set(1);
  try {
    const char* token = Token.is_null() ? nullptr : Token.get().c_str();
    if (sessionStore().remove(getUsername(), token)) return_value.set(0);
  } catch (...) {
    // Out of memory; the outcome stays "failed".
  }
  return STATUS_OK;
}

}  // namespace cimple
