/*
 * Turns a numeric CIM status code into its name or description by using the code as the index into
 * one constant table. Both functions make the same range check before they index, and they differ
 * in what they give for a code outside the table: the name falls back to a text made from the
 * number, the description to an empty string. Nothing here changes after start-up, so the calls
 * need no order.
 */
#include "cimclient/CimStatus.h"

#include <cstddef>

namespace ZARN {
namespace CimClient {

namespace {

// One row of the table. The position of the row is its code, which is not stored, so a row
// inserted or removed in the middle would shift the meaning of the rows after it. New codes belong
// at the end, without gaps.
struct StatusInfo {
  const char* name;
  const char* description;
};

// Indexed by code; 0 is success and never appears in an ERROR element.
const StatusInfo kStatus[] = {
    {"CIM_ERR_SUCCESS", "Success"},
    {"CIM_ERR_FAILED", "A general error occurred"},
    {"CIM_ERR_ACCESS_DENIED", "Access to a CIM resource is not available to the client"},
    {"CIM_ERR_INVALID_NAMESPACE", "The target namespace does not exist"},
    {"CIM_ERR_INVALID_PARAMETER", "One or more parameter values passed to the method are not valid"},
    {"CIM_ERR_INVALID_CLASS", "The specified class does not exist"},
    {"CIM_ERR_NOT_FOUND", "The requested object cannot be found"},
    {"CIM_ERR_NOT_SUPPORTED", "The requested operation is not supported"},
    {"CIM_ERR_CLASS_HAS_CHILDREN", "The operation cannot be invoked on this class because it has subclasses"},
    {"CIM_ERR_CLASS_HAS_INSTANCES", "The operation cannot be invoked on this class because it has instances"},
    {"CIM_ERR_INVALID_SUPERCLASS", "The operation cannot be invoked because the specified superclass does not exist"},
    {"CIM_ERR_ALREADY_EXISTS", "The operation cannot be invoked because an object already exists"},
    {"CIM_ERR_NO_SUCH_PROPERTY", "The specified property does not exist"},
    {"CIM_ERR_TYPE_MISMATCH", "The value supplied is not compatible with the type"},
    {"CIM_ERR_QUERY_LANGUAGE_NOT_SUPPORTED", "The query language is not recognized or supported"},
    {"CIM_ERR_INVALID_QUERY", "The query is not valid for the specified query language"},
    {"CIM_ERR_METHOD_NOT_AVAILABLE", "The extrinsic method cannot be invoked"},
    {"CIM_ERR_METHOD_NOT_FOUND", "The specified extrinsic method does not exist"},
    {"CIM_ERR_UNEXPECTED_RESPONSE", "The returned response to the asynchronous operation was not expected"},
    {"CIM_ERR_INVALID_RESPONSE_DESTINATION", "The specified destination for the asynchronous response is not valid"},
    {"CIM_ERR_NAMESPACE_NOT_EMPTY", "The specified namespace is not empty"},
    {"CIM_ERR_INVALID_ENUMERATION_CONTEXT", "The enumeration context supplied is not valid"},
    {"CIM_ERR_INVALID_OPERATION_TIMEOUT", "The specified operation timeout is not supported"},
    {"CIM_ERR_PULL_HAS_BEEN_ABANDONED", "The pull operation has been abandoned"},
    {"CIM_ERR_PULL_CANNOT_BE_ABANDONED", "The attempt to abandon a pull operation has failed"},
    {"CIM_ERR_FILTERED_ENUMERATION_NOT_SUPPORTED", "Filtered enumerations are not supported"},
    {"CIM_ERR_CONTINUATION_ON_ERROR_NOT_SUPPORTED", "Continue on error is not supported"},
    {"CIM_ERR_SERVER_LIMITS_EXCEEDED", "The server has failed the operation based upon exceeding server limits"},
    {"CIM_ERR_SERVER_IS_SHUTTING_DOWN", "The server is shutting down and cannot process the operation"},
};

// Derived from the table, so an added row widens the range of both lookups by itself. The rows run
// from 0 to 28, which makes the count 29.
const std::size_t kStatusCount = sizeof(kStatus) / sizeof(kStatus[0]);

}  // namespace

std::string cimStatusName(long code) {
  // The sign is tested before the cast, since a negative long would turn into a huge unsigned
  // number. Code 6 gives "CIM_ERR_NOT_FOUND"; 29 fails the second test and gives "CIM_ERR_29".
  if (code >= 0 && static_cast<std::size_t>(code) < kStatusCount) return kStatus[code].name;
  return "CIM_ERR_" + std::to_string(code);
}

std::string cimStatusDescription(long code) {
  if (code >= 0 && static_cast<std::size_t>(code) < kStatusCount) return kStatus[code].description;
  // Empty rather than a made-up text, so a caller can tell that there is no standard description
  // and use the broker's own.
  return std::string();
}

}  // namespace CimClient
}  // namespace ZARN
