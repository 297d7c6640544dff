// The module's class repository: the ten classes it describes, base classes
// before the classes that derive from them.
#ifndef ZARN_CORE_REPOSITORY_H
#define ZARN_CORE_REPOSITORY_H

#include <cimple/cimple.h>

namespace cimple {
namespace meta {

extern const Meta_Repository repository;

}  // namespace meta
}  // namespace cimple

#endif
