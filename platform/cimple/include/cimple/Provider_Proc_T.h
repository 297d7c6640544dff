// The instance part of a registration procedure, for any provider class.
#ifndef CIMPLE_PROVIDER_PROC_T_H
#define CIMPLE_PROVIDER_PROC_T_H

#include "cimple/Enum_Instances_Handler.h"
#include "cimple/Operations.h"
#include "cimple/Provider_Proc_Common_T.h"
#include "cimple/Registration.h"

namespace cimple {

// Handles codes 5 to 9 with the provider's instance operations, passes 0 to 4
// and 13 to Provider_Proc_Common_T, and answers -1 to everything else
// (methods, code 10, are routed by the module's own procedure). PROVIDER has:
//   int get_instance(const Class* model, Class*& instance);
//   int enum_instances(const Class* model, Enum_Instances_Handler<Class>* handler);
//   int create_instance(Class* instance);
//   int delete_instance(const Class* instance);
//   int modify_instance(const Class* model, const Class* instance);
template <class PROVIDER>
struct Provider_Proc_T {
  static int proc(const Registration* registration, int operation, void* arg0, void* arg1,
                  void* arg2, void* arg3, void* arg4, void* arg5, void* arg6, void* arg7) {
    typedef typename PROVIDER::Class Class;
    PROVIDER* provider = static_cast<PROVIDER*>(arg0);

    switch (operation) {
      case OPERATION_GET_INSTANCE:
        return provider->get_instance(static_cast<const Class*>(arg1), *static_cast<Class**>(arg2));

      case OPERATION_ENUM_INSTANCES: {
        Enum_Instances_Proc enum_proc = reinterpret_cast<Enum_Instances_Proc>(arg2);
        Enum_Instances_Handler<Class> handler(enum_proc, arg3);
        int status = provider->enum_instances(static_cast<const Class*>(arg1), &handler);
        // The receiver learns the end, and the outcome, from one final call.
        if (enum_proc) enum_proc(nullptr, static_cast<Enum_Instances_Status>(status), arg3);
        return status;
      }

      case OPERATION_CREATE_INSTANCE:
        return provider->create_instance(static_cast<Class*>(arg1));

      case OPERATION_DELETE_INSTANCE:
        return provider->delete_instance(static_cast<const Class*>(arg1));

      case OPERATION_MODIFY_INSTANCE:
        return provider->modify_instance(static_cast<const Class*>(arg1),
                                         static_cast<const Class*>(arg2));

      case OPERATION_GET_META_CLASS:
      case OPERATION_CREATE_PROVIDER:
      case OPERATION_DESTROY_PROVIDER:
      case OPERATION_LOAD:
      case OPERATION_UNLOAD:
      case OPERATION_GET_REPOSITORY:
        return Provider_Proc_Common_T<PROVIDER>::proc(registration, operation, arg0, arg1, arg2,
                                                      arg3, arg4, arg5, arg6, arg7);

      default:
        return STATUS_NOT_HANDLED;
    }
  }
};

}  // namespace cimple

#endif  // CIMPLE_PROVIDER_PROC_T_H
