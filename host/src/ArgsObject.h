// CMPIArgs of the broker side: named method arguments in the order added.
#ifndef ZARN_HOST_ARGSOBJECT_H
#define ZARN_HOST_ARGSOBJECT_H

#include <string>
#include <utility>
#include <vector>

#include "Arena.h"
#include "ValueSlot.h"
#include "zcmpi/objects.h"

namespace ZARN {
namespace Host {

class ArgsObject : public ObjectBase {
 public:
  using Arg = std::pair<std::string, CimValue>;

  static CMPIArgs* make(const std::vector<Arg>& args, Ownership how);
  static const ArgsObject* from(const CMPIArgs* as);

  std::vector<Arg> model() const;

 private:
  ArgsObject();
  friend struct ArgsFunctions;

  CMPIArgs m_cmpi;
  NamedSlots m_args;
};

}  // namespace Host
}  // namespace ZARN

#endif  // ZARN_HOST_ARGSOBJECT_H
