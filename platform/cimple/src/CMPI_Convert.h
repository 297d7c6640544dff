// Conversions between the framework's instances and CMPI's data, used by the
// CMPI adapter. Every function reports failure by a CMPIrc and a message for
// the client; none of them throws except when memory runs out.
#ifndef CIMPLE_SRC_CMPI_CONVERT_H
#define CIMPLE_SRC_CMPI_CONVERT_H

#include <string>

#include "cimple/Instance.h"
#include "cimple/Meta_Class.h"
#include "zcmpi/cmpi.h"

namespace cimple {
namespace cmpi {

// The outcome of a conversion: CMPI_RC_OK, or a code and a message.
struct Result {
  CMPIrc rc = CMPI_RC_OK;
  std::string message;

  bool ok() const { return rc == CMPI_RC_OK; }
  static Result error(CMPIrc rc, std::string message) { return Result{rc, std::move(message)}; }
};

// Frees an instance when it goes out of scope.
class Instance_Holder {
 public:
  explicit Instance_Holder(Instance* instance = nullptr) : m_instance(instance) {}
  ~Instance_Holder() { destroy(m_instance); }
  Instance_Holder(const Instance_Holder&) = delete;
  Instance_Holder& operator=(const Instance_Holder&) = delete;
  Instance* get() const { return m_instance; }
  void reset(Instance* instance) {
    destroy(m_instance);
    m_instance = instance;
  }
  Instance* release() {
    Instance* p = m_instance;
    m_instance = nullptr;
    return p;
  }

 private:
  Instance* m_instance;
};

// The CMPI type code of a property (array bit included).
CMPIType cmpi_type(const Meta_Property* mp);

// The characters of a CMPI string; null for a null string or no characters.
const char* chars(const CMPIString* s);

// The namespace of a path, "" when it has none.
std::string name_space(const CMPIObjectPath* op);

// Stores a CMPI value into the feature (property or reference) of the
// instance. A null value makes the member null. A value of another type is
// CMPI_RC_ERR_INVALID_PARAMETER (what is wrong is in the message); only a
// string member also takes CMPI_chars.
Result set_feature(Instance* instance, const Meta_Feature* feature, const CMPIData& data,
                   const char* what);

// Fills the key properties of instance from the path's keys (names compared
// without regard to case, other keys ignored). With require_all, a key the
// path lacks is CMPI_RC_ERR_INVALID_PARAMETER.
Result keys_from_path(const CMPIObjectPath* op, Instance* instance, bool require_all);

// Fills instance from the properties of a CMPI instance; properties the class
// does not describe are ignored (the broker's class may know more of them).
// With keep_keys, a null key property of ci leaves the key as it is (the
// path's key stays).
Result properties_from_instance(const CMPIInstance* ci, Instance* instance, bool keep_keys);

// Makes the member of the feature null.
void clear_feature(Instance* instance, const Meta_Feature* feature);

// A CMPI value of a non-null property or reference, made through the broker
// (strings, datetimes, arrays and paths are broker objects). Null members are
// not converted: the caller tests is_null first.
Result make_value(const CMPIBroker* broker, const std::string& ns, const Instance* instance,
                  const Meta_Feature* feature, CMPIValue& value, CMPIType& type);

// True when the member of the feature is null.
bool is_null(const Instance* instance, const Meta_Feature* feature);

// The object path of the instance: namespace, class name and keys.
Result make_path(const CMPIBroker* broker, const std::string& ns, const Instance* instance,
                 CMPIObjectPath*& op);

// A CMPI instance with the instance's path and properties; null properties
// are set to null. properties, when given, is the client's property list.
Result make_instance(const CMPIBroker* broker, const std::string& ns, const Instance* instance,
                     const char** properties, CMPIInstance*& ci);

}  // namespace cmpi
}  // namespace cimple

#endif  // CIMPLE_SRC_CMPI_CONVERT_H
