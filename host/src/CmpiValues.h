// Conversions between CimValue and the CMPI value forms (CMPIValue plus a
// type code, CMPIData).
#ifndef ZARN_HOST_CMPIVALUES_H
#define ZARN_HOST_CMPIVALUES_H

#include "Arena.h"
#include "zarn/host/CimValue.h"
#include "zcmpi/types.h"

namespace ZARN {
namespace Host {

// The CMPI form of value; an encapsulated part is made with the given
// ownership and, when made is given, stored there (null for scalars).
CMPIData toData(const CimValue& value, Ownership how, ObjectBase** made = nullptr);

// Reads a value a provider hands in. A null value pointer, or a null object
// pointer, is a null value of the type. CMPI_chars becomes a string; its
// value pointer is the C string itself.
// Encapsulated values must be objects of this broker
// (CMPI_RC_ERR_INVALID_HANDLE otherwise); types without a CIM value form
// (args, enumerations, pointers, ...) give CMPI_RC_ERR_INVALID_DATA_TYPE.
CMPIrc fromValue(const CMPIValue* value, CMPIType type, CimValue* out);
CMPIrc fromData(const CMPIData& data, CimValue* out);

}  // namespace Host
}  // namespace ZARN

#endif  // ZARN_HOST_CMPIVALUES_H
