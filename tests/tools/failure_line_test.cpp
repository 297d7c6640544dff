// The one line a client prints for a failure: the kind once, the message on
// the same line, whatever the broker put into its description.
#include <gtest/gtest.h>

#include "cimclient/FailureLine.h"

namespace {

using ZARN::CimClient::formatFailure;

TEST(FailureLine, NamesTheKindOnceOnOneLine) {
  struct Case {
    const char* kind;
    const char* message;
    const char* line;
  } const cases[] = {
      {"CIM_ERR_NOT_FOUND", "no such instance", "CIM_ERR_NOT_FOUND: no such instance\n"},
      // OpenPegasus puts the status name before its own description.
      {"CIM_ERR_NOT_FOUND", "CIM_ERR_NOT_FOUND: ZARN_NoSuchClass", "CIM_ERR_NOT_FOUND: ZARN_NoSuchClass\n"},
      {"CIM_ERR_NOT_FOUND", " CIM_ERR_NOT_FOUND:x", "CIM_ERR_NOT_FOUND: x\n"},
      // Only the whole name followed by a colon is the same kind again.
      {"CIM_ERR_FAILED", "CIM_ERR_FAILED_LATER: x", "CIM_ERR_FAILED: CIM_ERR_FAILED_LATER: x\n"},
      {"CIM_ERR_FAILED", "CIM_ERR_FAILED", "CIM_ERR_FAILED: CIM_ERR_FAILED\n"},
      {"CIM_ERR_FAILED", "CIM_ERR_NOT_FOUND: x", "CIM_ERR_FAILED: CIM_ERR_NOT_FOUND: x\n"},
      {"CONNECTION_ERROR", "refused\r\nagain", "CONNECTION_ERROR: refused\\r\\nagain\n"},
      {"CONNECTION_ERROR", "", "CONNECTION_ERROR: \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(c.line, formatFailure(c.kind, c.message));
  }
}

}  // namespace
