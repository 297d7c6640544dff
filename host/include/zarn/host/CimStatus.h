// The outcome of a request as a provider (or the broker) reported it: a
// CMPI return code and the message that came with it.
#ifndef ZARN_HOST_CIMSTATUS_H
#define ZARN_HOST_CIMSTATUS_H

#include <string>
#include <utility>

#include "zcmpi/types.h"

namespace ZARN {
namespace Host {

struct CimStatus {
  CMPIrc rc = CMPI_RC_OK;
  std::string message;

  CimStatus() = default;
  CimStatus(CMPIrc code, std::string text) : rc(code), message(std::move(text)) {}

  bool ok() const { return rc == CMPI_RC_OK; }
};

}  // namespace Host
}  // namespace ZARN

#endif  // ZARN_HOST_CIMSTATUS_H
