/*
 * Turns CMPI return codes into CIM status codes, and CIM status codes into their names. Both steps
 * fall back to the general failure code, so the result of cimStatusFromCmpi() can go straight into
 * cimStatusName().
 */
#include "zarn/cimxml/common/CimStatusCode.h"

namespace ZARN {
namespace CimXml {

// 17 stays 17, while 18 or a negative code becomes 1.
int cimStatusFromCmpi(CMPIrc rc) {
  const int code = static_cast<int>(rc);
  return code >= 0 && code <= 17 ? code : CIM_FAILED;
}

const char* cimStatusName(int code) {
  // A name's position is its code, so a new one goes at the end; inserting one earlier would shift
  // the names after it.
  static const char* const kNames[] = {
      "CIM_ERR_OK",  // not an error; listed so the index is the code
      "CIM_ERR_FAILED",
      "CIM_ERR_ACCESS_DENIED",
      "CIM_ERR_INVALID_NAMESPACE",
      "CIM_ERR_INVALID_PARAMETER",
      "CIM_ERR_INVALID_CLASS",
      "CIM_ERR_NOT_FOUND",
      "CIM_ERR_NOT_SUPPORTED",
      "CIM_ERR_CLASS_HAS_CHILDREN",
      "CIM_ERR_CLASS_HAS_INSTANCES",
      "CIM_ERR_INVALID_SUPERCLASS",
      "CIM_ERR_ALREADY_EXISTS",
      "CIM_ERR_NO_SUCH_PROPERTY",
      "CIM_ERR_TYPE_MISMATCH",
      "CIM_ERR_QUERY_LANGUAGE_NOT_SUPPORTED",
      "CIM_ERR_INVALID_QUERY",
      "CIM_ERR_METHOD_NOT_AVAILABLE",
      "CIM_ERR_METHOD_NOT_FOUND",
      "CIM_ERR_UNEXPECTED_RESPONSE",
      "CIM_ERR_INVALID_RESPONSE_DESTINATION",
      "CIM_ERR_NAMESPACE_NOT_EMPTY",
      "CIM_ERR_INVALID_ENUMERATION_CONTEXT",
      "CIM_ERR_INVALID_OPERATION_TIMEOUT",
      "CIM_ERR_PULL_HAS_BEEN_ABANDONED",
      "CIM_ERR_PULL_CANNOT_BE_ABANDONED",
      "CIM_ERR_FILTERED_ENUMERATION_NOT_SUPPORTED",
      "CIM_ERR_CONTINUATION_ON_ERROR_NOT_SUPPORTED",
      "CIM_ERR_SERVER_LIMITS_EXCEEDED",
      "CIM_ERR_SERVER_IS_SHUTTING_DOWN",
      "CIM_ERR_QUERY_FEATURE_NOT_SUPPORTED",
  };
  // Code 0 gives "CIM_ERR_FAILED" too, so the entry at index 0 is not returned.
  if (code < 1 || code >= static_cast<int>(sizeof kNames / sizeof kNames[0])) return kNames[1];
  return kNames[code];
}

}  // namespace CimXml
}  // namespace ZARN
