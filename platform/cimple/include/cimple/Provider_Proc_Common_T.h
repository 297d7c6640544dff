// The life-cycle part of a registration procedure, for any provider class.
#ifndef CIMPLE_PROVIDER_PROC_COMMON_T_H
#define CIMPLE_PROVIDER_PROC_COMMON_T_H

#include <new>

#include "cimple/Meta_Class.h"
#include "cimple/Operations.h"
#include "cimple/Registration.h"

namespace cimple {

// PROVIDER has `typedef <its CIM class> Class;`, a default constructor, and
// `int load()` and `int unload()`. Handles codes 0 to 4 and 13; -1 otherwise.
template <class PROVIDER>
struct Provider_Proc_Common_T {
  static int proc(const Registration* registration, int operation, void* arg0, void* arg1,
                  void* arg2, void* arg3, void* arg4, void* arg5, void* arg6, void* arg7) {
    (void)registration;
    (void)arg1;
    (void)arg2;
    (void)arg3;
    (void)arg4;
    (void)arg5;
    (void)arg6;
    (void)arg7;
    typedef typename PROVIDER::Class Class;

    switch (operation) {
      case OPERATION_GET_META_CLASS:
        *static_cast<const Meta_Class**>(arg0) = &Class::static_meta_class;
        return STATUS_OK;

      case OPERATION_CREATE_PROVIDER: {
        PROVIDER* provider = new (std::nothrow) PROVIDER();
        *static_cast<PROVIDER**>(arg0) = provider;
        return provider ? STATUS_OK : STATUS_NOT_HANDLED;
      }

      case OPERATION_DESTROY_PROVIDER:
        delete static_cast<PROVIDER*>(arg0);
        return STATUS_OK;

      case OPERATION_LOAD:
        return static_cast<PROVIDER*>(arg0)->load();

      case OPERATION_UNLOAD:
        return static_cast<PROVIDER*>(arg0)->unload();

      case OPERATION_GET_REPOSITORY:
        *static_cast<const Meta_Repository**>(arg0) = Class::static_meta_class.meta_repository;
        return STATUS_OK;

      default:
        return STATUS_NOT_HANDLED;
    }
  }
};

}  // namespace cimple

#endif  // CIMPLE_PROVIDER_PROC_COMMON_T_H
