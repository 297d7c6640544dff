// CIM status codes as the ERROR element carries them. CMPI return codes 1 to
// 17 are the CIM codes of the same number; the codes CMPI adds for itself
// (unload answers, invalid handles, system errors) reach a client as
// CIM_ERR_FAILED.
#ifndef ZARN_CIMXML_CIMSTATUSCODE_H
#define ZARN_CIMXML_CIMSTATUSCODE_H

#include "zcmpi/types.h"

namespace ZARN {
namespace CimXml {

enum CimStatusCode {
  CIM_OK = 0,
  CIM_FAILED = 1,
  CIM_ACCESS_DENIED = 2,
  CIM_INVALID_NAMESPACE = 3,
  CIM_INVALID_PARAMETER = 4,
  CIM_INVALID_CLASS = 5,
  CIM_NOT_FOUND = 6,
  CIM_NOT_SUPPORTED = 7,
  CIM_ALREADY_EXISTS = 11,
  CIM_NO_SUCH_PROPERTY = 12,
  CIM_TYPE_MISMATCH = 13,
  CIM_METHOD_NOT_FOUND = 17,
  CIM_SERVER_IS_SHUTTING_DOWN = 28,
};

int cimStatusFromCmpi(CMPIrc rc);

// "CIM_ERR_NOT_SUPPORTED", ...; "CIM_ERR_FAILED" for unknown codes.
const char* cimStatusName(int code);

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_CIMSTATUSCODE_H
