// An extended error a provider returned through CMPIResult.returnError
// (made with the broker's newCMPIError).
#ifndef ZARN_HOST_CIMERROR_H
#define ZARN_HOST_CIMERROR_H

#include <string>

#include "zarn/host/CimValue.h"
#include "zcmpi/types.h"

namespace ZARN {
namespace Host {

struct CimError {
  std::string owningEntity;
  std::string messageId;
  std::string message;
  CMPIErrorSeverity severity = ErrorSevUnknown;
  int probableCause = ErrorProbCauseUnknown;
  CMPIrc statusCode = CMPI_RC_OK;
  CMPIErrorType errorType = UnknownErrorType;
  std::string otherErrorType;
  std::string probableCauseDescription;
  std::string errorSource;
  CMPIErrorSrcFormat errorSourceFormat = CMPIErrSrcUnknown;
  std::string otherErrorSourceFormat;
  std::string statusCodeDescription;
  // string[] values, or null when not set.
  CimValue recommendedActions = CimValue::null(CMPI_stringA);
  CimValue messageArguments = CimValue::null(CMPI_stringA);
};

}  // namespace Host
}  // namespace ZARN

#endif  // ZARN_HOST_CIMERROR_H
