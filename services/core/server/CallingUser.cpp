/*
 * Finds the requesting user by going from the current thread's cimple context to the broker's CMPI
 * context and reading its principal entry. Failures along the way give an empty string, not an
 * error.
 */
#include "CallingUser.h"

#include "cimple/CMPI_Thread_Context.h"
#include "cimple/Thread_Context.h"

namespace cimple {

std::string principalOf(const CMPIContext* context) {
  if (context == nullptr || context->ft == nullptr || context->ft->getEntry == nullptr) return "";
  CMPIStatus rc = {CMPI_RC_OK, nullptr};
  CMPIData data = context->ft->getEntry(context, "CMPIPrincipal", &rc);
  // A lookup can succeed and still deliver a null value, so both are tested before the union is
  // read.
  if (rc.rc != CMPI_RC_OK || (data.state & CMPI_nullValue) != 0) return "";
  const char* chars = nullptr;
  if (data.type == CMPI_string) {
    const CMPIString* text = data.value.string;
    if (text == nullptr || text->ft == nullptr || text->ft->getCharPtr == nullptr) return "";
    CMPIStatus textRc = {CMPI_RC_OK, nullptr};
    chars = text->ft->getCharPtr(text, &textRc);
    if (textRc.rc != CMPI_RC_OK) return "";
  } else if (data.type == CMPI_chars) {
    // Some brokers hand back the text as they stored it.
    chars = data.value.chars;
  }
  // Building a std::string from a null pointer is undefined, hence the test; other entry types
  // also end here with null.
  return chars != nullptr ? std::string(chars) : std::string();
}

std::string callingUser() {
  Thread_Context* context = Thread_Context::top();
  if (context == nullptr) return std::string();
  return principalOf(context->cmpi_context());
}

}  // namespace cimple
