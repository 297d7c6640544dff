// Operation codes of registration procedures and the status numbers that
// provider operations return.
//
// Arguments per operation (arg0 is the provider from code 2 on):
//   0  get class        arg0: const Meta_Class** to store the class into
//   1  create provider  arg0: PROVIDER** to store the new provider into
//   2  destroy provider arg0: provider or null
//   3  load, 4 unload   arg0: provider
//   5  get instance     arg1: const Class* model (keys), arg2: Class** result
//   6  enum instances   arg1: const Class* model, arg2: Enum_Instances_Proc,
//                       arg3: client data
//   7  create instance  arg1: Class* instance
//   8  delete instance  arg1: const Class* instance (keys)
//   9  modify instance  arg1: const Class* model, arg2: const Class* instance
//   10 invoke method    arg1: target instance (keys; null for a static
//                       method), arg2: the method record
//   11 enable indications  arg1: Indication_Handler* (valid until code 12)
//   12 disable indications no arguments
//   13 get repository   arg0: const Meta_Repository** to store into
#ifndef CIMPLE_OPERATIONS_H
#define CIMPLE_OPERATIONS_H

namespace cimple {

enum Operation {
  OPERATION_GET_META_CLASS = 0,
  OPERATION_CREATE_PROVIDER = 1,
  OPERATION_DESTROY_PROVIDER = 2,
  OPERATION_LOAD = 3,
  OPERATION_UNLOAD = 4,
  OPERATION_GET_INSTANCE = 5,
  OPERATION_ENUM_INSTANCES = 6,
  OPERATION_CREATE_INSTANCE = 7,
  OPERATION_DELETE_INSTANCE = 8,
  OPERATION_MODIFY_INSTANCE = 9,
  OPERATION_INVOKE_METHOD = 10,
  OPERATION_ENABLE_INDICATIONS = 11,
  OPERATION_DISABLE_INDICATIONS = 12,
  OPERATION_GET_REPOSITORY = 13
};

// Status numbers. Any other non-zero number is a failure.
enum Status {
  STATUS_OK = 0,
  STATUS_NOT_HANDLED = -1,  // operation code not handled, or method name not served
  GET_INSTANCE_UNSUPPORTED = 61,
  CREATE_INSTANCE_UNSUPPORTED = 81,
  DELETE_INSTANCE_UNSUPPORTED = 91,
  MODIFY_INSTANCE_UNSUPPORTED = 101,
  INVOKE_METHOD_UNSUPPORTED = 131,
  ACCESS_DENIED = 141,  // the calling user may not do this
  NOT_FOUND = 151       // the instance a method was invoked on does not exist
};

}  // namespace cimple

#endif  // CIMPLE_OPERATIONS_H
