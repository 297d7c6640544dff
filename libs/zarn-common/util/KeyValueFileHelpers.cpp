// One-entry reads and edits of "key=value" files straight on disk.
#include "zarn/KeyValueFile.h"
#include "zarn/Logging.h"
#include "zarn/StringFile.h"
#include "zarn/Util.h"

namespace ZARN {
namespace Util {

namespace {

const KeyValueFile& grammar() {
  static const KeyValueFile plain('=', false);
  return plain;
}

}  // namespace

bool get_keyvalue_file(const std::string& path, const std::string& key, std::string& value) {
  StringFile file;
  if (!file.load(path)) return false;
  bool found = false;
  std::string lineKey, lineValue;
  for (const std::string& line : file.lines()) {
    if (grammar().parseKeyLine(line, lineKey, lineValue) && lineKey == key) {
      value = lineValue;  // the last line of the key wins
      found = true;
    }
  }
  return found;
}

bool set_keyvalue_file(const std::string& path, const std::string& key, const std::string& value) {
  if (!grammar().isWritable(key, value)) {
    // The value is not named: it may be a secret.
    ZARN_LOG(ZARN_LOG_ERROR, "Refusing to write key " << key << " to file " << path
                                                      << " (it would not read back as one line)");
    return false;
  }
  StringFile file;
  file.load(path);  // unreadable: the file is made anew with the one line
  // Already so (the last line of the key, which a read returns, holds the
  // value): the file stays untouched. An earlier line with the value is not
  // enough, since a later one would still win.
  std::string lineKey, lineValue;
  const std::string* effective = nullptr;
  for (const std::string& line : file.lines()) {
    if (grammar().parseKeyLine(line, lineKey, lineValue) && lineKey == key) effective = &line;
  }
  if (effective != nullptr && grammar().parseKeyLine(*effective, lineKey, lineValue) && lineValue == value) {
    return true;
  }
  StringFile output;
  bool written = false;
  for (const std::string& line : file.lines()) {
    if (grammar().parseKeyLine(line, lineKey, lineValue) && lineKey == key) {
      if (!written) {
        output.lines().push_back(grammar().makeLine(key, value));
        written = true;
      }
      continue;  // later lines of the key are dropped
    }
    output.lines().push_back(line);
  }
  if (!written) output.lines().push_back(grammar().makeLine(key, value));
  return output.save(path);
}

}  // namespace Util
}  // namespace ZARN
