// The user on whose behalf a request runs.
#ifndef ZARN_CORE_SERVER_CALLINGUSER_H
#define ZARN_CORE_SERVER_CALLINGUSER_H

#include <string>

#include "zcmpi/objects.h"

namespace cimple {

// The characters of the request context's "CMPIPrincipal" entry; empty when
// there is no context, no such entry, a failed lookup or an entry without
// characters. sfcb with authentication off has the entry, but its string
// holds no characters: that counts as no calling user.
std::string principalOf(const CMPIContext* context);

// The calling user of the request the current thread serves; empty outside
// a request and where the broker names nobody.
std::string callingUser();

}  // namespace cimple

#endif
