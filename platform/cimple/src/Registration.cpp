#include "cimple/Registration.h"

#include <cstring>

namespace cimple {

namespace {
// Constant-initialised, so registrations built by other units' static
// constructors find it ready whatever the order of initialisation.
Registration* g_registration_head = nullptr;
}  // namespace

Registration::Registration(const char* module_name_, const char* provider_name_,
                           Provider_Proc proc_, const Meta_Class* meta_class_,
                           const Meta_Class* const* indication_classes_)
    : module_name(module_name_),
      provider_name(provider_name_),
      proc(proc_),
      meta_class(meta_class_),
      next(g_registration_head),
      indication_classes(indication_classes_) {
  g_registration_head = this;
}

Registration* Registration::head() { return g_registration_head; }

const Registration* Registration::find(const char* name) {
  if (!name) return nullptr;
  for (const Registration* r = g_registration_head; r; r = r->next) {
    if (r->provider_name && std::strcmp(r->provider_name, name) == 0) return r;
  }
  return nullptr;
}

}  // namespace cimple
