// Registration of a module's providers.
#ifndef CIMPLE_REGISTRATION_H
#define CIMPLE_REGISTRATION_H

#include "cimple/Meta_Class.h"

namespace cimple {

struct Registration;

// A provider's registration procedure: the operation code, then eight
// untyped arguments whose meaning depends on the code (see Operations.h).
typedef int (*Provider_Proc)(const Registration* registration, int operation, void* arg0,
                             void* arg1, void* arg2, void* arg3, void* arg4, void* arg5,
                             void* arg6, void* arg7);

// One static object per provider. Building one stores the first four fields
// and pushes the record onto the module's list, so the list reads in the
// reverse order of construction.
struct Registration {
  const char* module_name;
  const char* provider_name;
  Provider_Proc proc;
  const Meta_Class* meta_class;
  Registration* next;
  // The indication classes the provider delivers (null-terminated), or
  // null for a provider without indications. Its procedure then handles
  // operations 11 and 12, and the brokers' registrations name these
  // classes beside meta_class.
  const Meta_Class* const* indication_classes;

  Registration(const char* module_name, const char* provider_name, Provider_Proc proc,
               const Meta_Class* meta_class, const Meta_Class* const* indication_classes = nullptr);
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;

  // The record built last, or null when none was built.
  static Registration* head();
  // The record of that provider name (exact match), or null.
  static const Registration* find(const char* provider_name);
};

}  // namespace cimple

#endif  // CIMPLE_REGISTRATION_H
