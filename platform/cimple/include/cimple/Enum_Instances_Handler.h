// The sink that a provider's enumeration hands its instances to.
#ifndef CIMPLE_ENUM_INSTANCES_HANDLER_H
#define CIMPLE_ENUM_INSTANCES_HANDLER_H

#include "cimple/Instance.h"

namespace cimple {

// The status of an enumeration call: 0 while instances flow; on the final
// call (null instance) it carries the provider's status number, which is why
// the enumeration is not limited to the two names.
enum Enum_Instances_Status : int { ENUM_INSTANCES_OK = 0, ENUM_INSTANCES_FAILED = 1 };

// Receives each instance (ownership included) and, once at the end, a null
// instance with the provider's status. The bool result is the receiver's
// wish to go on; providers may ignore it.
typedef bool (*Enum_Instances_Proc)(Instance* instance, Enum_Instances_Status status,
                                    void* client_data);

template <class CLASS>
class Enum_Instances_Handler {
 public:
  Enum_Instances_Handler(Enum_Instances_Proc proc, void* client_data)
      : m_proc(proc), m_client_data(client_data) {}

  // Hands the instance over; the handler's receiver owns it from now on.
  bool handle(CLASS* instance) {
    if (!m_proc) {
      ::cimple::destroy(instance);
      return false;
    }
    return m_proc(instance, ENUM_INSTANCES_OK, m_client_data);
  }

  Enum_Instances_Proc proc() const { return m_proc; }
  void* client_data() const { return m_client_data; }

 private:
  Enum_Instances_Proc m_proc;
  void* m_client_data;
};

}  // namespace cimple

#endif  // CIMPLE_ENUM_INSTANCES_HANDLER_H
