// The CMPI adapter: turns a provider's registration into the instance,
// method and indication MIs a broker calls, and each broker request into one
// operation of the provider's registration procedure.
//
// Everything kept per provider lives in the state area the module hands in
// (zero at load, the same area for both factories of a provider). No C++
// exception leaves any function of this file: every MI entry catches all and
// answers CMPI_RC_ERR_FAILED.
#include "cimple/cmpi_adapter.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>

#include "CMPI_Convert.h"
#include "Indication_Sender.h"
#include "cimple/CMPI_Thread_Context.h"
#include "cimple/Enum_Instances_Handler.h"
#include "cimple/Instance.h"
#include "cimple/Operations.h"
#include "cimple/String.h"
#include "cimple/cimom.h"
#include "zcmpi/cmpi.h"

namespace cimple {
namespace {

using cmpi::Instance_Holder;
using cmpi::Result;

// Marks an area as set up. The module's area is zero at load, which differs from this value, so
// the first factory call knows that it has to initialise.
constexpr uint32 STATE_MAGIC = 0x43494d50;  // "CIMP"

// Everything the MIs of one provider share. Each MI's hdl points back here and its ft to the table
// next to it, so the object must not move once initialise() has run. The three counts decide how
// long the provider lives: cleanup() unloads it when all of them are zero. Creation and cleanup
// change them under g_life_cycle_mutex, while requests read provider and broker without it.
struct Adapter_State {
  uint32 magic;
  const Registration* registration;
  const char* provider_name;
  const CMPIBroker* broker;
  void* provider;
  uint32 instance_refs;  // instance MIs handed out and not cleaned up
  uint32 method_refs;
  uint32 indication_refs;
  // Made with the indication MI, freed at its cleanup (g_life_cycle_mutex).
  Indication_Sender* sender;
  // Whether the provider has its indications enabled (g_life_cycle_mutex).
  bool indications_enabled;
  CMPIInstanceMI instance_mi;
  CMPIInstanceMIFT instance_ft;
  CMPIMethodMI method_mi;
  CMPIMethodMIFT method_ft;
  CMPIIndicationMI indication_mi;
  CMPIIndicationMIFT indication_ft;
};

static_assert(std::is_trivially_destructible<Adapter_State>::value,
              "the state lives in static memory of the module and is never destroyed");
// state_in() may move the start up by as much as alignof(Adapter_State) - 1 bytes, so the area
// needs that room besides the state itself.
static_assert(sizeof(Adapter_State) + alignof(Adapter_State) <= ADAPTER_STATE_SIZE,
              "the adapter's state must fit the area the module provides");

// Creation and cleanup of all providers are serialised; requests are not.
std::mutex g_life_cycle_mutex;

// The area is a plain byte array of the module, so its alignment is unknown.
Adapter_State* state_in(void* area) {
  // Rounds up to a multiple of the alignment, a power of two. With an alignment of 8, 0x1003
  // becomes 0x100a and then 0x1008, while 0x1008 stays as it is. The result depends on the area's
  // address alone, so each factory call for an area finds the same state.
  std::uintptr_t p = reinterpret_cast<std::uintptr_t>(area);
  const std::uintptr_t a = alignof(Adapter_State);
  return reinterpret_cast<Adapter_State*>((p + a - 1) & ~(a - 1));
}

bool initialised(const Adapter_State* s) {
  // Copied as bytes because the area holds no Adapter_State before the first initialise(). magic
  // has to stay the first member, since the bytes are taken from the start of the state.
  uint32 magic;
  std::memcpy(&magic, s, sizeof magic);
  return magic == STATE_MAGIC;
}

Adapter_State* state_of(const void* hdl) { return static_cast<Adapter_State*>(const_cast<void*>(hdl)); }

// Sends one operation to the registration procedure on behalf of the loaded provider. It passes
// s->provider, which is why make_provider(), working before that is set, calls the procedure
// directly.
int call(const Adapter_State* s, int operation, void* a1 = nullptr, void* a2 = nullptr,
         void* a3 = nullptr) {
  const Registration* r = s->registration;
  return r->proc(r, operation, s->provider, a1, a2, a3, nullptr, nullptr, nullptr, nullptr);
}

// The text is a broker string and goes only with failures. Without a state, or with a broker that
// has no newString, the code is returned alone, so request() can use this even when s is null.
CMPIStatus status(const Adapter_State* s, CMPIrc rc, const char* message) {
  CMPIStatus st = {rc, nullptr};
  if (rc != CMPI_RC_OK && message && s && s->broker && s->broker->eft && s->broker->eft->newString) {
    st.msg = s->broker->eft->newString(s->broker, message, nullptr);
  }
  return st;
}

CMPIStatus status(const Adapter_State* s, const Result& r) {
  return status(s, r.rc, r.message.c_str());
}

CMPIStatus ok() { return CMPIStatus{CMPI_RC_OK, nullptr}; }

// The CMPI result of a provider's status number.
CMPIStatus provider_status(const Adapter_State* s, int number, bool method, const char* name) {
  std::string who = std::string(s->provider_name ? s->provider_name : "the provider");
  switch (number) {
    case STATUS_OK:
      return ok();
    case GET_INSTANCE_UNSUPPORTED:
    case CREATE_INSTANCE_UNSUPPORTED:
    case DELETE_INSTANCE_UNSUPPORTED:
    case MODIFY_INSTANCE_UNSUPPORTED:
    case INVOKE_METHOD_UNSUPPORTED:
      return status(s, CMPI_RC_ERR_NOT_SUPPORTED, (name + std::string(" is not supported by ") + who).c_str());
    case ACCESS_DENIED:
      return status(s, CMPI_RC_ERR_ACCESS_DENIED, (name + std::string(": access denied by ") + who).c_str());
    case NOT_FOUND:
      return status(s, CMPI_RC_ERR_NOT_FOUND, (name + std::string(": no such instance in ") + who).c_str());
    case STATUS_NOT_HANDLED:
      // The same number has two meanings: for a method call, that the provider does not serve this
      // method; for another operation, that the provider does not offer it.
      if (method) {
        return status(s, CMPI_RC_ERR_METHOD_NOT_FOUND,
                      ("method " + std::string(name) + " is not served by " + who).c_str());
      }
      return status(s, CMPI_RC_ERR_NOT_SUPPORTED, (name + std::string(" is not supported by ") + who).c_str());
    default:
      // A number without a case of its own is kept in the text, so the client still sees what the
      // provider returned: "get instance failed in P (status N)" for a provider P and a number N.
      return status(s, CMPI_RC_ERR_FAILED,
                    (name + std::string(" failed in ") + who + " (status " + std::to_string(number) + ")").c_str());
  }
}

CMPIStatus done(const CMPIResult* rslt) {
  if (rslt && rslt->ft && rslt->ft->returnDone) rslt->ft->returnDone(rslt);
  return ok();
}

// Runs one request: the provider must be there, the request's context is the
// thread's for its length, and nothing thrown gets out.
template <class F>
CMPIStatus request(Adapter_State* s, const CMPIContext* ctx, F&& body) {
  try {
    // After the last cleanup the state is still there but provider is null, so a late request ends
    // here. The test comes before the context, which already reads s.
    if (!s || !s->provider) return status(s, CMPI_RC_ERR_FAILED, "the provider is not loaded");
    CMPI_Thread_Context context(s->broker, ctx);
    return body();
  } catch (const std::bad_alloc&) {
    return status(s, CMPI_RC_ERR_FAILED, "out of memory");
  } catch (...) {
    return status(s, CMPI_RC_ERR_FAILED, "the provider failed with an unexpected error");
  }
}

// The model of a request: an instance of the provider's class holding the
// keys of the path.
Result make_model(const Adapter_State* s, const CMPIObjectPath* op, bool require_keys,
                  Instance_Holder& model) {
  model.reset(create(s->registration->meta_class, false));
  if (!model.get()) return Result::error(CMPI_RC_ERR_FAILED, "out of memory");
  // Enumeration and creation pass false for require_keys: a class path has no keys, and a new
  // instance may get them from its properties or the provider. Getting, modifying, deleting and
  // calling a non-static method need one definite instance and pass true.
  return cmpi::keys_from_path(op, model.get(), require_keys);
}

// ---- cleanup -----------------------------------------------------------------

// The provider stops building indications, then the sender stops (what is
// still queued is dropped) and goes; g_life_cycle_mutex held.
void end_indications(Adapter_State* s, const CMPIContext* ctx) {
  // The provider is told first, while the handler it was given still exists. Deleting the sender
  // before that would leave the provider calling deliver() on freed memory.
  if (s->indications_enabled && s->provider) {
    CMPI_Thread_Context context(s->broker, ctx);
    call(s, OPERATION_DISABLE_INDICATIONS);
  }
  s->indications_enabled = false;
  if (s->sender) {
    s->sender->stop();
    delete s->sender;
    s->sender = nullptr;
  }
}

// Takes one MI off the count that refs selects and ends the provider with the last one. With one
// instance MI and one method MI handed out, the first cleanup leaves the provider running for the
// other, and the second unloads and destroys it. The state stays initialised, so a later factory
// call can make a new provider in the same area.
CMPIStatus cleanup(Adapter_State* s, const CMPIContext* ctx, CMPIBoolean terminating,
                   uint32 Adapter_State::*refs) {
  try {
    std::lock_guard<std::mutex> lock(g_life_cycle_mutex);
    // When the broker itself ends, nothing may stay; otherwise a provider's
    // wish to stay loaded keeps everything as it is.
    if (!terminating && !cimom::unload_allowed()) return CMPIStatus{CMPI_RC_DO_NOT_UNLOAD, nullptr};
    // The test keeps an extra cleanup from wrapping the unsigned count round to its largest value,
    // after which the provider would never be unloaded.
    if (s->*refs > 0) --(s->*refs);
    if (refs == &Adapter_State::indication_refs && s->indication_refs == 0) end_indications(s, ctx);
    if (s->instance_refs == 0 && s->method_refs == 0 && s->indication_refs == 0 && s->provider) {
      CMPI_Thread_Context context(s->broker, ctx);
      int unloaded = call(s, OPERATION_UNLOAD);
      // A provider may refuse to unload. This MI is then counted again, as the broker keeps it and
      // will clean it up later. When the broker itself ends, the refusal is passed over and the
      // provider destroyed.
      if (unloaded != STATUS_OK && !terminating) {
        ++(s->*refs);
        return CMPIStatus{CMPI_RC_DO_NOT_UNLOAD, nullptr};
      }
      call(s, OPERATION_DESTROY_PROVIDER);
      s->provider = nullptr;
    }
    return ok();
  } catch (...) {
    return CMPIStatus{CMPI_RC_ERR_FAILED, nullptr};
  }
}

CMPIStatus instance_cleanup(CMPIInstanceMI* mi, const CMPIContext* ctx, CMPIBoolean terminating) {
  return cleanup(state_of(mi->hdl), ctx, terminating, &Adapter_State::instance_refs);
}

CMPIStatus method_cleanup(CMPIMethodMI* mi, const CMPIContext* ctx, CMPIBoolean terminating) {
  return cleanup(state_of(mi->hdl), ctx, terminating, &Adapter_State::method_refs);
}

CMPIStatus indication_cleanup(CMPIIndicationMI* mi, const CMPIContext* ctx, CMPIBoolean terminating) {
  return cleanup(state_of(mi->hdl), ctx, terminating, &Adapter_State::indication_refs);
}

// ---- enumeration ---------------------------------------------------------------

struct Enumeration {
  // What deliver() needs for one enumeration, handed through the provider as client data. It lives
  // on the stack of enumerate(), so the provider may deliver only until the operation returns.
  // failure keeps the first error, and deliver() turns away what comes after it.
  Enumeration(const Adapter_State* s, const CMPIResult* r, std::string n, bool names,
              const char** props)
      : state(s), rslt(r), ns(std::move(n)), names_only(names), properties(props) {}
  const Adapter_State* state;
  const CMPIResult* rslt;
  std::string ns;
  bool names_only;
  const char** properties;
  CMPIrc failure = CMPI_RC_OK;
  std::string message;
};

// Takes ownership of the instance: the holder frees it on every way out, whether it was passed on
// or not. The answer true asks the provider for the next instance, false tells it to stop.
bool deliver(Instance* instance, Enum_Instances_Status, void* client_data) {
  Enumeration* e = static_cast<Enumeration*>(client_data);
  if (!instance) return false;  // the end; the procedure's status tells the outcome
  Instance_Holder holder(instance);
  if (e->failure != CMPI_RC_OK) return false;
  try {
    Result r;
    CMPIStatus st = ok();
    if (!instance->meta_class) {
      r = Result::error(CMPI_RC_ERR_FAILED, "the provider delivered an instance without a class");
    } else if (e->names_only) {
      CMPIObjectPath* op = nullptr;
      r = cmpi::make_path(e->state->broker, e->ns, instance, op);
      if (r.ok()) st = e->rslt->ft->returnObjectPath(e->rslt, op);
      // The broker keeps a copy; without the release every path of a long
      // enumeration would live until the request ends.
      if (op && op->ft && op->ft->release) op->ft->release(op);
    } else {
      CMPIInstance* ci = nullptr;
      r = cmpi::make_instance(e->state->broker, e->ns, instance, e->properties, ci);
      if (r.ok()) st = e->rslt->ft->returnInstance(e->rslt, ci);
      if (ci && ci->ft && ci->ft->release) ci->ft->release(ci);
    }
    if (!r.ok()) {
      e->failure = r.rc;
      e->message = r.message;
    } else if (st.rc != CMPI_RC_OK) {
      e->failure = st.rc;
      e->message = "the broker refused a result";
    }
  } catch (...) {
    // No message is assigned here, as that could throw again; enumerate() puts in a fixed text
    // when there is none.
    e->failure = CMPI_RC_ERR_FAILED;
  }
  return e->failure == CMPI_RC_OK;
}

CMPIStatus enumerate(Adapter_State* s, const CMPIContext* ctx, const CMPIResult* rslt,
                     const CMPIObjectPath* op, const char** properties, bool names_only) {
  return request(s, ctx, [&]() {
    if (!rslt || !rslt->ft) return status(s, CMPI_RC_ERR_FAILED, "no result given");
    Instance_Holder model;
    Result r = make_model(s, op, false, model);
    if (!r.ok()) return status(s, r);
    Enumeration e(s, rslt, cmpi::name_space(op), names_only, properties);
    // The typed variable makes the compiler check the callback's signature, which the cast to
    // void* would otherwise hide. look_up() is passed in the same way.
    Enum_Instances_Proc proc = deliver;
    int number = call(s, OPERATION_ENUM_INSTANCES, model.get(), reinterpret_cast<void*>(proc), &e);
    // The callback's error goes first: a provider that was told to stop may still report
    // STATUS_OK, and the client would take a cut-off list for a complete one.
    if (e.failure != CMPI_RC_OK) {
      return status(s, e.failure, e.message.empty() ? "the enumeration failed" : e.message.c_str());
    }
    CMPIStatus st = provider_status(s, number, false, "enumerate instances");
    return st.rc == CMPI_RC_OK ? done(rslt) : st;
  });
}

CMPIStatus enumerate_instance_names(CMPIInstanceMI* mi, const CMPIContext* ctx,
                                    const CMPIResult* rslt, const CMPIObjectPath* op) {
  return enumerate(state_of(mi->hdl), ctx, rslt, op, nullptr, true);
}

CMPIStatus enumerate_instances(CMPIInstanceMI* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                               const CMPIObjectPath* op, const char** properties) {
  return enumerate(state_of(mi->hdl), ctx, rslt, op, properties, false);
}

// ---- single instances ------------------------------------------------------------

// Whether the class has that name or derives from a class of that name.
bool is_or_derives_from(const Meta_Class* mc, const char* name) {
  for (; mc; mc = mc->super_meta_class) {
    if (eqi(mc->name, name)) return true;
  }
  return false;
}

// Whether an instance of the provider's class (or of a subclass the module
// describes) can have a path of the named class. Brokers hand providers
// paths of base classes, so CIM_Job reaches the provider of ZARN_ScheduledJob.
bool may_hold(const Meta_Class* mc, const char* class_name) {
  if (is_or_derives_from(mc, class_name)) return true;
  // The name may also be that of a subclass the repository describes. Without a repository, or
  // with a name it does not know, the answer is false.
  const Meta_Class* named = mc->meta_repository ? find_meta_class(mc->meta_repository, class_name) : nullptr;
  return named && is_subclass(mc, named);
}

// A provider that leaves get-instance to the framework has the instance
// picked from its enumeration, as CIM frameworks do: the first instance of
// the path's class (or a subclass) all of whose keys equal the path's, string
// keys with their letter case. A path key the class does not have as a key
// matches nothing.
struct Lookup {
  Lookup(const CMPIObjectPath* p, const char* c) : path(p), class_name(c ? c : "") {}
  const CMPIObjectPath* path;
  std::string class_name;  // "" when the path names none
  Instance_Holder found;
  // The path's keys as an instance of the class last looked at, when they fit it.
  const Meta_Class* keys_class = nullptr;
  Instance_Holder keys;
  CMPIrc failure = CMPI_RC_OK;
  std::string message;
};

bool path_keys_are_keys_of(const CMPIObjectPath* op, const Meta_Class* mc) {
  if (!op || !op->ft || !op->ft->getKeyCount || !op->ft->getKeyAt) return true;
  const CMPICount n = op->ft->getKeyCount(op, nullptr);
  for (CMPICount i = 0; i < n; ++i) {
    CMPIString* name = nullptr;
    CMPIStatus rc = {CMPI_RC_OK, nullptr};
    op->ft->getKeyAt(op, i, &name, &rc);
    if (rc.rc != CMPI_RC_OK) return false;
    // keys_from_path() ignores names that are not keys. Without this test a path with Name "a" and
    // Colour "red" would match the instance named "a" even if Colour were no key of its class.
    const Meta_Feature* f = find_feature(mc, cmpi::chars(name), CIMPLE_FLAG_KEY);
    if (!f || (f->flags & CIMPLE_FLAG_METHOD)) return false;
  }
  return true;
}

bool matches(Lookup& l, const Instance* instance) {
  const Meta_Class* mc = instance->meta_class;
  // Instances of subclasses pass, those of base classes do not: if the path names B, which derives
  // from A, an instance of B's subclass C is looked at and one of A is passed over.
  if (!l.class_name.empty() && !is_or_derives_from(mc, l.class_name.c_str())) return false;
  // The path's keys are converted once for a run of instances of one class: of 500 such instances,
  // the first does the work and 499 reuse it. keys_class is set even when the path does not fit,
  // so keys stays null and the following instances of that class are rejected without another try.
  if (l.keys_class != mc) {
    l.keys_class = mc;
    l.keys.reset(nullptr);
    if (path_keys_are_keys_of(l.path, mc)) {
      Instance_Holder keys(create(mc, false));
      // Running out of memory must not look like a missing instance; look_up() turns this into a
      // failure of the whole lookup.
      if (!keys.get()) throw std::bad_alloc();
      if (cmpi::keys_from_path(l.path, keys.get(), true).ok()) l.keys.reset(keys.release());
    }
  }
  return l.keys.get() && key_eq(l.keys.get(), instance);
}

bool look_up(Instance* instance, Enum_Instances_Status, void* client_data) {
  Lookup* l = static_cast<Lookup*>(client_data);
  if (!instance) return false;  // the end; the procedure's status tells the outcome
  Instance_Holder holder(instance);
  if (l->found.get() || l->failure != CMPI_RC_OK) return false;
  try {
    if (!instance->meta_class) {
      l->failure = CMPI_RC_ERR_FAILED;
      l->message = "the provider delivered an instance without a class";
      return false;
    }
    if (!matches(*l, instance)) return true;
    // Ownership moves from holder to found, so the instance outlives this call and get_instance()
    // can take it after the enumeration. Instances that do not match are freed by holder.
    l->found.reset(holder.release());
    return false;  // the rest are of no use
  } catch (const std::bad_alloc&) {
    l->failure = CMPI_RC_ERR_FAILED;
    l->message = "out of memory";
  } catch (...) {
    l->failure = CMPI_RC_ERR_FAILED;
  }
  return false;
}

CMPIStatus get_instance(CMPIInstanceMI* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                        const CMPIObjectPath* op, const char** properties) {
  Adapter_State* s = state_of(mi->hdl);
  return request(s, ctx, [&]() {
    Instance_Holder model;
    Result r = make_model(s, op, true, model);
    if (!r.ok()) return status(s, r);
    Instance* found = nullptr;
    int number = call(s, OPERATION_GET_INSTANCE, model.get(), &found);
    Instance_Holder holder(found);
    // A provider without a get operation is enumerated instead, and look_up() picks the instance.
    // The enumeration's number replaces the unsupported one, so the status and the missing
    // instance are handled below in the same way for both.
    if (number == GET_INSTANCE_UNSUPPORTED) {
      holder.reset(nullptr);
      const char* class_name =
          op && op->ft && op->ft->getClassName ? cmpi::chars(op->ft->getClassName(op, nullptr)) : nullptr;
      // Answers at once for a class the provider cannot have, which saves a whole enumeration. A
      // path without a class name goes on to the lookup.
      if (class_name && !may_hold(s->registration->meta_class, class_name)) {
        return status(s, CMPI_RC_ERR_NOT_FOUND, "no such instance");
      }
      Lookup lookup(op, class_name);
      Enum_Instances_Proc proc = look_up;
      number = call(s, OPERATION_ENUM_INSTANCES, model.get(), reinterpret_cast<void*>(proc), &lookup);
      if (lookup.failure != CMPI_RC_OK) {
        return status(s, lookup.failure, lookup.message.empty() ? "the lookup failed" : lookup.message.c_str());
      }
      holder.reset(lookup.found.release());
    }
    CMPIStatus st = provider_status(s, number, false, "get instance");
    if (st.rc != CMPI_RC_OK) return st;
    if (!holder.get()) return status(s, CMPI_RC_ERR_NOT_FOUND, "no such instance");
    CMPIInstance* ci = nullptr;
    r = cmpi::make_instance(s->broker, cmpi::name_space(op), holder.get(), properties, ci);
    if (!r.ok()) return status(s, r);
    if (rslt && rslt->ft) rslt->ft->returnInstance(rslt, ci);
    return done(rslt);
  });
}

CMPIStatus create_instance(CMPIInstanceMI* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                           const CMPIObjectPath* op, const CMPIInstance* ci) {
  Adapter_State* s = state_of(mi->hdl);
  return request(s, ctx, [&]() {
    Instance_Holder instance;
    Result r = make_model(s, op, false, instance);
    // Applied after the path's keys, so a key with a value in ci replaces the one from the path,
    // while a null key in ci leaves it alone.
    if (r.ok()) r = cmpi::properties_from_instance(ci, instance.get(), true);
    if (!r.ok()) return status(s, r);
    int number = call(s, OPERATION_CREATE_INSTANCE, instance.get());
    CMPIStatus st = provider_status(s, number, false, "create instance");
    if (st.rc != CMPI_RC_OK) return st;
    CMPIObjectPath* created = nullptr;
    // Built only after the call and from the instance the provider was given, so keys the provider
    // filled in while creating are part of the path the client gets.
    r = cmpi::make_path(s->broker, cmpi::name_space(op), instance.get(), created);
    if (!r.ok()) return status(s, r);
    if (rslt && rslt->ft) rslt->ft->returnObjectPath(rslt, created);
    return done(rslt);
  });
}

bool listed(const char** properties, const char* name) {
  for (; *properties; ++properties) {
    if (eqi(*properties, name)) return true;
  }
  return false;
}

// The provider gets a model (keys and the properties to change, those of the
// client's property list or all) and the whole new instance.
CMPIStatus modify_instance(CMPIInstanceMI* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                           const CMPIObjectPath* op, const CMPIInstance* ci,
                           const char** properties) {
  Adapter_State* s = state_of(mi->hdl);
  return request(s, ctx, [&]() {
    Instance_Holder instance;
    Result r = make_model(s, op, true, instance);
    if (r.ok()) r = cmpi::properties_from_instance(ci, instance.get(), true);
    if (!r.ok()) return status(s, r);
    Instance_Holder model(clone(instance.get()));
    if (!model.get()) return status(s, CMPI_RC_ERR_FAILED, "out of memory");
    // If the list holds Name and Size and the class also has Colour, Colour becomes null in the
    // model but keeps its value in instance. A null list clears nothing, so the model then asks
    // for all properties; a list without entries clears every property that is not a key.
    if (properties) {
      const Meta_Class* mc = model.get()->meta_class;
      for (uint32 i = 0; i < mc->num_meta_features; ++i) {
        const Meta_Feature* f = mc->meta_features[i];
        // Keys stay in the model whatever the list says, because they tell the provider which
        // instance is meant.
        if (f->flags & (CIMPLE_FLAG_KEY | CIMPLE_FLAG_METHOD)) continue;
        if (!listed(properties, f->name)) cmpi::clear_feature(model.get(), f);
      }
    }
    int number = call(s, OPERATION_MODIFY_INSTANCE, model.get(), instance.get());
    CMPIStatus st = provider_status(s, number, false, "modify instance");
    return st.rc == CMPI_RC_OK ? done(rslt) : st;
  });
}

CMPIStatus delete_instance(CMPIInstanceMI* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                           const CMPIObjectPath* op) {
  Adapter_State* s = state_of(mi->hdl);
  return request(s, ctx, [&]() {
    Instance_Holder model;
    Result r = make_model(s, op, true, model);
    if (!r.ok()) return status(s, r);
    int number = call(s, OPERATION_DELETE_INSTANCE, model.get());
    CMPIStatus st = provider_status(s, number, false, "delete instance");
    return st.rc == CMPI_RC_OK ? done(rslt) : st;
  });
}

CMPIStatus exec_query(CMPIInstanceMI* mi, const CMPIContext*, const CMPIResult*,
                      const CMPIObjectPath*, const char*, const char*) {
  return status(state_of(mi->hdl), CMPI_RC_ERR_NOT_SUPPORTED, "queries are not supported");
}

// ---- methods --------------------------------------------------------------------------

Result take_arguments(const CMPIArgs* in, Instance* record) {
  if (!in || !in->ft || !in->ft->getArgCount || !in->ft->getArgAt) return Result();
  const Meta_Class* mc = record->meta_class;
  const CMPICount n = in->ft->getArgCount(in, nullptr);
  for (CMPICount i = 0; i < n; ++i) {
    CMPIString* name_string = nullptr;
    CMPIStatus rc = {CMPI_RC_OK, nullptr};
    CMPIData data = in->ft->getArgAt(in, i, &name_string, &rc);
    if (rc.rc != CMPI_RC_OK) return Result::error(CMPI_RC_ERR_INVALID_PARAMETER, "unreadable argument");
    const char* name = cmpi::chars(name_string);
    if (!name) return Result::error(CMPI_RC_ERR_FAILED, "the broker gave an argument without a name");
    const Meta_Feature* f = find_feature(mc, name);
    if (!f || !(f->flags & (CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_REFERENCE))) {
      return Result::error(CMPI_RC_ERR_INVALID_PARAMETER, std::string("method ") + mc->name +
                                                              " has no parameter \"" +
                                                              (name ? name : "") + "\"");
    }
    // For an output-only parameter Count, an argument without a value is skipped, but Count = 5
    // fails the call, so the client is not left to think that its value was used. A parameter that
    // is both input and output passes this test.
    if (!(f->flags & CIMPLE_FLAG_IN)) {
      // Some clients send output parameters along without a value.
      if ((data.state & CMPI_nullValue) || data.type == CMPI_null) continue;
      return Result::error(CMPI_RC_ERR_INVALID_PARAMETER,
                           std::string("parameter \"") + f->name + "\" of method " + mc->name +
                               " is not an input parameter");
    }
    Result r = cmpi::set_feature(record, f, data, "parameter");
    if (!r.ok()) return r;
  }
  return Result();
}

bool is_return_value(const Meta_Feature* f) { return eqi(f->name, "return_value"); }

Result give_results(const Adapter_State* s, const std::string& ns, const Instance* record,
                    const CMPIResult* rslt, CMPIArgs* out) {
  const Meta_Class* mc = record->meta_class;
  const Meta_Feature* return_value = nullptr;
  for (uint32 i = 0; i < mc->num_meta_features; ++i) {
    const Meta_Feature* f = mc->meta_features[i];
    if (!(f->flags & CIMPLE_FLAG_OUT)) continue;
    if (is_return_value(f)) {
      // Kept for the end, so the return value is handed to the broker only when the other outputs
      // have been added without an error.
      return_value = f;
      continue;
    }
    // An output present without a value breaks some clients: leave it out.
    if (!out || !out->ft || !out->ft->addArg || cmpi::is_null(record, f)) continue;
    CMPIValue v;
    CMPIType t;
    Result r = cmpi::make_value(s->broker, ns, record, f, v, t);
    if (!r.ok()) return r;
    if (out->ft->addArg(out, f->name, &v, t).rc != CMPI_RC_OK) {
      return Result::error(CMPI_RC_ERR_FAILED, std::string("output \"") + f->name + "\" could not be added");
    }
  }
  if (return_value && !cmpi::is_null(record, return_value) && rslt && rslt->ft && rslt->ft->returnData) {
    CMPIValue v;
    CMPIType t;
    Result r = cmpi::make_value(s->broker, ns, record, return_value, v, t);
    if (!r.ok()) return r;
    rslt->ft->returnData(rslt, &v, t);
  }
  return Result();
}

CMPIStatus invoke_method(CMPIMethodMI* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                         const CMPIObjectPath* op, const char* method, const CMPIArgs* in,
                         CMPIArgs* out) {
  Adapter_State* s = state_of(mi->hdl);
  return request(s, ctx, [&]() {
    const Meta_Class* mc = s->registration->meta_class;
    const Meta_Method* mm = find_method(mc, method);
    if (!mm || !mm->meta_class) {
      return status(s, CMPI_RC_ERR_METHOD_NOT_FOUND,
                    (std::string("class ") + mc->name + " has no method \"" + (method ? method : "") + "\"").c_str());
    }
    // The flag may stand on the method or on the class that describes it. A static method gets a
    // null target and its path needs no keys; any other method must be given the path of one whole
    // instance.
    const bool is_static = ((mm->flags | mm->meta_class->flags) & CIMPLE_FLAG_STATIC) != 0;
    Instance_Holder target;
    if (!is_static) {
      Result r = make_model(s, op, true, target);
      if (!r.ok()) return status(s, r);
    }
    // One record serves both directions: the arguments are stored in it before the call, and
    // give_results() reads the outputs and the return value from the same record afterwards.
    Instance_Holder record(create(mm->meta_class, false));
    if (!record.get()) return status(s, CMPI_RC_ERR_FAILED, "out of memory");
    Result r = take_arguments(in, record.get());
    if (!r.ok()) return status(s, r);

    int number = call(s, OPERATION_INVOKE_METHOD, target.get(), record.get());
    CMPIStatus st = provider_status(s, number, true, mm->meta_class->name);
    if (st.rc != CMPI_RC_OK) return st;
    r = give_results(s, cmpi::name_space(op), record.get(), rslt, out);
    if (!r.ok()) return status(s, r);
    return done(rslt);
  });
}

// ---- indications ------------------------------------------------------------------------
// The broker evaluates the filters; the provider is told which classes are
// asked for (Indication_Handler::wanted) and builds only those.

std::string query_of(const CMPISelectExp* filter) {
  // The sender tells filters apart by this text: activate_filter() stores it and
  // deactivate_filter() searches for it. Both go through this function, so a filter whose text
  // cannot be read is stored and searched for under the same empty text.
  if (!filter || !filter->ft || !filter->ft->getString) return std::string();
  const char* text = cmpi::chars(filter->ft->getString(filter, nullptr));
  return text ? text : "";
}

// Every user may subscribe: what a user's subscriptions are sent is the
// broker's to choose.
CMPIStatus authorize_filter(CMPIIndicationMI* mi, const CMPIContext* ctx, const CMPISelectExp*,
                            const char*, const CMPIObjectPath*, const char*) {
  Adapter_State* s = state_of(mi->hdl);
  return request(s, ctx, []() { return ok(); });
}

// The provider is never polled: it delivers as things happen. CMPI 2.0's
// mustPoll answers with its status alone; "no" is NOT_SUPPORTED.
CMPIStatus must_poll(CMPIIndicationMI* mi, const CMPIContext*, const CMPISelectExp*, const char*,
                     const CMPIObjectPath*) {
  return status(state_of(mi->hdl), CMPI_RC_ERR_NOT_SUPPORTED, "the provider is never polled");
}

CMPIStatus activate_filter(CMPIIndicationMI* mi, const CMPIContext* ctx, const CMPISelectExp* filter,
                           const char* class_name, const CMPIObjectPath* class_path, CMPIBoolean) {
  Adapter_State* s = state_of(mi->hdl);
  return request(s, ctx, [&]() {
    // cleanup() deletes the sender under this mutex, and request() has tested only the provider,
    // so the sender must be tested and used with the mutex held.
    std::lock_guard<std::mutex> lock(g_life_cycle_mutex);
    if (!s->sender) return status(s, CMPI_RC_ERR_FAILED, "the indication provider is not loaded");
    s->sender->add_filter(query_of(filter), class_name ? class_name : "", cmpi::name_space(class_path));
    return ok();
  });
}

CMPIStatus deactivate_filter(CMPIIndicationMI* mi, const CMPIContext* ctx, const CMPISelectExp* filter,
                             const char* class_name, const CMPIObjectPath*, CMPIBoolean) {
  Adapter_State* s = state_of(mi->hdl);
  return request(s, ctx, [&]() {
    std::lock_guard<std::mutex> lock(g_life_cycle_mutex);
    if (s->sender) s->sender->remove_filter(query_of(filter), class_name ? class_name : "");
    return ok();
  });
}

CMPIStatus enable_indications(CMPIIndicationMI* mi, const CMPIContext* ctx) {
  Adapter_State* s = state_of(mi->hdl);
  return request(s, ctx, [&]() {
    std::lock_guard<std::mutex> lock(g_life_cycle_mutex);
    if (!s->sender) return status(s, CMPI_RC_ERR_FAILED, "the indication provider is not loaded");
    if (s->indications_enabled) return ok();
    // The thread runs before the provider is told, because the provider may deliver from within
    // its enable operation, and deliver() refuses and frees what comes while the sender is not
    // running.
    if (!s->sender->start(ctx)) return status(s, CMPI_RC_ERR_FAILED, "no thread could be started for indications");
    // The pointer travels as a void*, which keeps no type, so it is made a pointer to the
    // interface first; the address of the sender itself need not be the same.
    Indication_Handler* handler = s->sender;
    const int number = call(s, OPERATION_ENABLE_INDICATIONS, handler);
    if (number != STATUS_OK) {
      s->sender->stop();
      return provider_status(s, number, false, "enable indications");
    }
    s->indications_enabled = true;
    return ok();
  });
}

CMPIStatus disable_indications(CMPIIndicationMI* mi, const CMPIContext* ctx) {
  Adapter_State* s = state_of(mi->hdl);
  return request(s, ctx, [&]() {
    std::lock_guard<std::mutex> lock(g_life_cycle_mutex);
    if (!s->indications_enabled) return ok();
    // The reverse order of enabling: the provider stops first, then stop(true) sends what it had
    // delivered up to then. The other way round, its last indications would be refused.
    call(s, OPERATION_DISABLE_INDICATIONS);
    s->indications_enabled = false;
    if (s->sender) s->sender->stop(true);
    return ok();
  });
}

// ---- building the MIs ----------------------------------------------------------------------

void initialise(Adapter_State* s, const Registration* registration, const char* provider_name) {
  // Value-initialisation zeroes the members, so the counts, provider and sender start out empty
  // and a table entry not set below is null.
  new (s) Adapter_State();
  s->registration = registration;
  // Only the pointer is kept, here and in the miName members, so the text has to live as long as
  // the state.
  s->provider_name = provider_name ? provider_name : registration->provider_name;

  s->instance_ft.ftVersion = CMPICurrentVersion;
  s->instance_ft.miVersion = CMPICurrentVersion;
  s->instance_ft.miName = s->provider_name;
  s->instance_ft.cleanup = instance_cleanup;
  s->instance_ft.enumerateInstanceNames = enumerate_instance_names;
  s->instance_ft.enumerateInstances = enumerate_instances;
  s->instance_ft.getInstance = get_instance;
  s->instance_ft.createInstance = create_instance;
  s->instance_ft.modifyInstance = modify_instance;
  s->instance_ft.deleteInstance = delete_instance;
  s->instance_ft.execQuery = exec_query;
  s->instance_mi.hdl = s;
  s->instance_mi.ft = &s->instance_ft;

  s->method_ft.ftVersion = CMPICurrentVersion;
  s->method_ft.miVersion = CMPICurrentVersion;
  s->method_ft.miName = s->provider_name;
  s->method_ft.cleanup = method_cleanup;
  s->method_ft.invokeMethod = invoke_method;
  s->method_mi.hdl = s;
  s->method_mi.ft = &s->method_ft;

  s->indication_ft.ftVersion = CMPICurrentVersion;
  s->indication_ft.miVersion = CMPICurrentVersion;
  s->indication_ft.miName = s->provider_name;
  s->indication_ft.cleanup = indication_cleanup;
  s->indication_ft.authorizeFilter = authorize_filter;
  s->indication_ft.mustPoll = must_poll;
  s->indication_ft.activateFilter = activate_filter;
  s->indication_ft.deActivateFilter = deactivate_filter;
  s->indication_ft.enableIndications = enable_indications;
  s->indication_ft.disableIndications = disable_indications;
  s->indication_mi.hdl = s;
  s->indication_mi.ft = &s->indication_ft;

  // Set last, so the area counts as initialised only when the tables are complete.
  s->magic = STATE_MAGIC;
}

// Makes and loads the provider object once.
bool make_provider(Adapter_State* s, const CMPIContext* ctx) {
  if (s->provider) return true;
  const Registration* r = s->registration;
  void* provider = nullptr;
  if (r->proc(r, OPERATION_CREATE_PROVIDER, &provider, nullptr, nullptr, nullptr, nullptr, nullptr,
              nullptr, nullptr) != STATUS_OK ||
      !provider)
    return false;
  int loaded = -1;
  try {
    CMPI_Thread_Context context(s->broker, ctx);
    loaded = r->proc(r, OPERATION_LOAD, provider, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr);
  } catch (...) {
    loaded = -1;
  }
  // A load that was refused and one that threw end alike: the new object is destroyed and
  // s->provider stays null, so requests are turned away and the next factory call tries again.
  if (loaded != STATUS_OK) {
    r->proc(r, OPERATION_DESTROY_PROVIDER, provider, nullptr, nullptr, nullptr, nullptr, nullptr,
            nullptr, nullptr);
    return false;
  }
  s->provider = provider;
  return true;
}

}  // namespace
}  // namespace cimple

// Hands out one MI: kind 'I' for instances, 'M' for methods, 'N' for indications. It returns 0
// with the MI in result, or -1 on failure. The first call for an area sets up the state and loads
// the provider; later calls share both and raise only the count of their kind, which the MI's
// cleanup lowers again. So 'I' followed by 'M' gives one provider with instance_refs and
// method_refs both at 1.
extern "C" int cimple_cmpi_adapter(int type, void* state_area,
                                   const cimple::Registration* registration,
                                   const CMPIBroker* broker, const CMPIContext* context,
                                   const char* provider_name, int kind, void** result) {
  using namespace cimple;
  if (result) *result = nullptr;
  if (type != 'C' || !state_area || !registration || !registration->proc ||
      !registration->meta_class || !result || (kind != 'I' && kind != 'M' && kind != 'N'))
    return -1;
  try {
    std::lock_guard<std::mutex> lock(g_life_cycle_mutex);
    Adapter_State* s = state_in(state_area);
    if (!initialised(s)) {
      initialise(s, registration, provider_name);
    } else if (s->registration != registration) {
      return -1;  // the area of another provider
    }
    s->broker = broker;
    if (!make_provider(s, context)) return -1;
    if (kind == 'I') {
      ++s->instance_refs;
      *result = &s->instance_mi;
    } else if (kind == 'N') {
      if (!s->sender) {
        // Made before the count goes up: if this throws, no MI is handed out and none is counted.
        // Later indication MIs share the same sender and its filters.
        s->sender = new Indication_Sender(broker, registration->meta_class->meta_repository);
      }
      ++s->indication_refs;
      *result = &s->indication_mi;
    } else {
      ++s->method_refs;
      *result = &s->method_mi;
    }
    return 0;
  } catch (...) {
    return -1;
  }
}
