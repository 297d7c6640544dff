// The conversions are templates in the header; the instantiations that the
// library's own callers (service properties) use are made here once.
#include "zarn/Util.h"

namespace ZARN {
namespace Util {

template bool to_string<unsigned long>(const unsigned long&, std::string&);
template bool from_string<unsigned long>(unsigned long&, const std::string&,
                                         std::ios_base& (*)(std::ios_base&));

}  // namespace Util
}  // namespace ZARN
