// What an indication provider is given while its indications are enabled.
#ifndef CIMPLE_INDICATION_HANDLER_H
#define CIMPLE_INDICATION_HANDLER_H

#include <cstddef>

#include "cimple/Instance.h"
#include "cimple/Meta_Class.h"

namespace cimple {

// The provider gets one with operation 11 (enable indications) and may use
// it from any thread, with its own locks held, until operation 12 (disable
// indications) returns: neither call waits for the broker. Indications are
// sent to the broker in the order of the deliver calls, by a thread of the
// framework.
class Indication_Handler {
 public:
  // An instance carried by an EmbeddedObject property of an indication.
  struct Embedded {
    const char* property;
    Instance* instance;
  };

  virtual ~Indication_Handler() = default;

  // Whether an active filter asks for indications of this class (it names
  // the class or one of its bases). A provider builds nothing otherwise.
  virtual bool wanted(const Meta_Class* indication_class) const = 0;

  // Takes the indication and the instances embedded in it (freed by the
  // handler in every case) and queues them for the broker. False when it
  // was not taken: indications are disabled, or its class is not wanted.
  // A full queue drops its oldest indication to take the new one.
  virtual bool deliver(Instance* indication, const Embedded* embedded, size_t count) = 0;
};

}  // namespace cimple

#endif  // CIMPLE_INDICATION_HANDLER_H
