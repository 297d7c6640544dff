// The tree zarn-cimd and zarn-cimd-passwd work in: $ZARN_ROOT when it is set
// and not empty, otherwise the tree the program is installed in (the parent
// of its bin/ directory). The provider module reads ZARN_ROOT when it loads,
// so the host sets it to this root when it is not set, and the module, the
// tools it runs and the host all use one tree.
#ifndef ZARN_CIMXML_HOSTROOT_H
#define ZARN_CIMXML_HOSTROOT_H

#include <string>

namespace ZARN {
namespace CimXml {

// Empty when neither is known.
std::string hostRoot();

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_HOSTROOT_H
