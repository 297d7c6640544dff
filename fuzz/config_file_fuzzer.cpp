// An XML configuration file as a configuration stack loads it: two files,
// the first holding the defaults and the last receiving the write, both of
// whatever text the input gives.
//
// Properties checked: every lookup agrees with the merged values; a set
// either writes nothing (the value is already in effect, or the last file
// cannot take it) or writes a last file from which the new value and every
// other entry come back unchanged; a save leaves no temporary file behind.
#include <dirent.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "zarn/Config.h"
#include "zarn/configfile.h"

namespace {

std::string withoutNul(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
  return text;
}

size_t entriesIn(const std::string& dir) {
  size_t count = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (struct dirent* entry = readdir(d)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") ++count;
    }
    closedir(d);
  }
  return count;
}

// The first entry in which two maps differ, for the report.
std::string firstDifference(const std::map<std::string, std::string>& a,
                            const std::map<std::string, std::string>& b) {
  std::ostringstream out;
  for (const auto& entry : a) {
    auto other = b.find(entry.first);
    if (other == b.end()) {
      out << "'" << entry.first << "' lost";
      return out.str();
    }
    if (other->second != entry.second) {
      out << "'" << entry.first << "' was '" << entry.second << "', is '" << other->second << "'";
      return out.str();
    }
  }
  for (const auto& entry : b) {
    if (a.find(entry.first) == a.end()) {
      out << "'" << entry.first << "' appeared";
      return out.str();
    }
  }
  return "none";
}

// The XML library takes these three byte sequences for white space inside
// markup when it reads a document as UTF-8, and for name characters when it
// reads byte by byte, so a file holding one in a tag reads differently
// depending on the rest of its bytes. No file of the stack holds one there.
bool hasMarkupOddity(const std::string& text) {
  for (const char* mark : {"\xEF\xBB\xBF", "\xEF\xBF\xBE", "\xEF\xBF\xBF"}) {
    const std::string::size_type at = text.find(mark, 1);
    if (at != std::string::npos) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zarn_fuzz::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string key = withoutNul(input.ConsumeRandomLengthString(64));
  const std::string value = withoutNul(input.ConsumeRandomLengthString(512));
  const std::string defaults = input.ConsumeRandomLengthString(4096);
  const std::string last = input.ConsumeRemainingBytesAsString();
  if (hasMarkupOddity(defaults) || hasMarkupOddity(last)) return 0;

  const std::string& dir = zarn_fuzz::scratchDir();
  const std::string first = dir + "/provider.xml";
  const std::string runtime = dir + "/provider-runtime.xml";
  FUZZ_CHECK(zarn_fuzz::writeText(first, defaults) && zarn_fuzz::writeText(runtime, last), "cannot write the input files");

  std::map<std::string, std::string> before;
  bool lastLoaded;
  {
    configfile probe(runtime);
    lastLoaded = probe.load();
  }
  {
    ZARN::Config config;
    config.addFile(first, false);
    config.addFile(runtime, false);
    config.getValues(before);
    for (const auto& entry : before) {
      std::string found;
      FUZZ_CHECK(config.get(entry.first, found) && found == entry.second,
                 "lookup of '" << entry.first << "' disagrees with the merged values");
    }

    std::string current;
    const bool inEffect = config.get(key, current) && current == value;
    const bool stored = config.set(key, value);
    if (inEffect) {
      FUZZ_CHECK(stored && zarn_fuzz::readText(runtime) == last, "a value already in effect was written again");
    } else if (lastLoaded) {
      FUZZ_CHECK(stored, "a loaded last file refused a set");
    } else {
      FUZZ_CHECK(!stored && zarn_fuzz::readText(runtime) == last, "a last file that did not load was written");
    }
    FUZZ_CHECK(entriesIn(dir) == 2, "a save left a file behind");
  }

  ZARN::Config reread;
  reread.addFile(first, false);
  FUZZ_CHECK(reread.addFile(runtime, false) == lastLoaded,
             "the last file no longer loads after the save of '" << key << "'; it was:\n"
                 << last << "\nand is:\n" << zarn_fuzz::readText(runtime));
  std::map<std::string, std::string> after;
  reread.getValues(after);
  std::map<std::string, std::string> expected = before;
  if (lastLoaded) expected[key] = value;
  FUZZ_CHECK(after == expected, "entries changed across the save of '" << key << "': "
                                                                       << firstDifference(expected, after));
  return 0;
}
