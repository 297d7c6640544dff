// What a provider may ask of the broker that hosts it.
#ifndef CIMPLE_CIMOM_H
#define CIMPLE_CIMOM_H

namespace cimple {
namespace cimom {

// false: the module must stay loaded; from then on the adapter's cleanup
// answers that the broker must not unload it. true allows unloading again.
void allow_unload(bool flag);

// Whether unloading is currently allowed (true until someone forbids it).
bool unload_allowed();

}  // namespace cimom
}  // namespace cimple

#endif  // CIMPLE_CIMOM_H
