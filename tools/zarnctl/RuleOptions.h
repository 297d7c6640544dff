// The rule options of `create` and `calendar` in words (--at 05:00
// --weekday Mon --day 1 --month Dec) turned into a Rule, refusing what can
// be no time or date before anything is sent.
#ifndef ZARN_TOOLS_ZARNCTL_RULEOPTIONS_H
#define ZARN_TOOLS_ZARNCTL_RULEOPTIONS_H

#include <string>

#include "zarnctl/Rule.h"

namespace ZARN {
namespace Ctl {

// The options as given; empty when not given.
struct RuleArguments {
  std::string at;       // HH:MM or HH:MM:SS, 00:00 to 23:59:59
  std::string weekday;  // Mon..Sun, or the full name, any letter case
  std::string day;      // 1 to 31
  std::string month;    // Jan..Dec, the full name, or 1 to 12
};

// The rule of `arguments`. False with `error`, one line naming the option
// ("--at 25:00: the hour must be 0 to 23"), for an hour, minute or second
// out of range, a day outside 1 to 31, an unknown weekday or month, a month
// without a day, or a month and day that never occur together (Feb 30).
bool ruleFromArguments(const RuleArguments& arguments, Rule& rule, std::string& error);

}  // namespace Ctl
}  // namespace ZARN

#endif
