// CMPIArray of the broker side: a fixed number of elements of one type,
// each of which may be null.
#ifndef ZARN_HOST_ARRAYOBJECT_H
#define ZARN_HOST_ARRAYOBJECT_H

#include <vector>

#include "Arena.h"
#include "ValueSlot.h"
#include "zcmpi/objects.h"

namespace ZARN {
namespace Host {

class ArrayObject : public ObjectBase {
 public:
  // size null elements of elementType (the CMPI_ARRAY bit is ignored).
  static CMPIArray* make(CMPICount size, CMPIType elementType, Ownership how);
  // From an array value.
  static CMPIArray* make(const CimValue& array, Ownership how);
  static const ArrayObject* from(const CMPIArray* ar);

  CimValue model() const;

 private:
  ArrayObject();
  friend struct ArrayFunctions;

  CMPIArray m_cmpi;
  CMPIType m_elementType = CMPI_null;
  std::vector<ValueSlot> m_elements;
};

}  // namespace Host
}  // namespace ZARN

#endif  // ZARN_HOST_ARRAYOBJECT_H
