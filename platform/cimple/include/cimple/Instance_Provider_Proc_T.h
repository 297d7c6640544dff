// The registration procedure of an instance provider.
#ifndef CIMPLE_INSTANCE_PROVIDER_PROC_T_H
#define CIMPLE_INSTANCE_PROVIDER_PROC_T_H

#include "cimple/Provider_Proc_T.h"

namespace cimple {

// Passes every operation on, unchanged, to Provider_Proc_T.
template <class PROVIDER>
struct Instance_Provider_Proc_T {
  static int proc(const Registration* registration, int operation, void* arg0, void* arg1,
                  void* arg2, void* arg3, void* arg4, void* arg5, void* arg6, void* arg7) {
    return Provider_Proc_T<PROVIDER>::proc(registration, operation, arg0, arg1, arg2, arg3, arg4,
                                           arg5, arg6, arg7);
  }
};

}  // namespace cimple

#endif  // CIMPLE_INSTANCE_PROVIDER_PROC_T_H
