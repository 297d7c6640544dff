// Key-value and sectioned key-value files through load, lookups, set, remove
// and save, and the two helpers that edit a "key=value" file on disk.
//
// The input chooses the separator, the collapsing of separator runs, the
// file's text and a sequence of edits. Properties checked: loading splits
// the text into its lines exactly; an accepted edit makes the key's lines
// read back as the values set (as the grammar reads them) and keeps every
// other line, in order; a refused edit changes nothing; a save writes the
// lines back whole and a reload gives them again.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "zarn/KeyValueFile.h"
#include "zarn/SectionKeyValueFile.h"
#include "zarn/Util.h"

using ZARN::KeyValueFile;
using ZARN::SectionKeyValueFile;
using Lines = std::list<std::string>;

namespace {

// A closing line break ends the last line rather than starting another: "a\nb\n" and "a\nb" both
// give a and b, while "a\n\n" gives a and an empty line. Empty text gives no lines, and a carriage
// return stays in its line.
Lines splitLines(const std::string& text) {
  Lines lines;
  std::string::size_type start = 0;
  while (start < text.size()) {
    std::string::size_type end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    // For a last line without a break, end is text.size(), so start lands one past the size and
    // the loop stops.
    start = end + 1;
  }
  return lines;
}

// Every line gets a line break, the last one too, so "a" split and joined comes back as "a\n".
// That is why a saved file is compared with the joined lines and not with the input text.
std::string joinLines(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// What a line "key<separator>value" gives as its value when read again: a
// run of separators (when collapsed) and then leading blanks are not part
// of it; there is no quoting to keep them.
std::string asRead(const std::string& value, char separator, bool collapse) {
  // The order matters: separators go first, blanks second, each once. With '=' collapsed, "== x"
  // reads as "x", but " =x" reads as "=x" because the separator run ends at the leading blank.
  // Trailing blanks stay.
  size_t start = 0;
  if (collapse) {
    while (start < value.size() && value[start] == separator) ++start;
  }
  while (start < value.size() && isBlank(value[start])) ++start;
  return value.substr(start);
}

// Keeps number and order, so a value that reads as empty still counts as one.
std::vector<std::string> asRead(const Lines& values, char separator, bool collapse) {
  std::vector<std::string> read;
  for (const std::string& value : values) read.push_back(asRead(value, separator, collapse));
  return read;
}

// Whether `kept` appears in `lines` in order (other lines may stand between).
bool isSubsequence(const Lines& kept, const Lines& lines) {
  auto at = lines.begin();
  for (const std::string& line : kept) {
    // Taking the earliest match is enough, since it leaves the longest rest to search. Stepping
    // past the match makes each line count once: two equal lines in `kept` need two in `lines`.
    at = std::find(at, lines.end(), line);
    if (at == lines.end()) return false;
    ++at;
  }
  return true;
}

// The lines that are not in `positions`.
Lines without(const Lines& lines, const std::list<Lines::iterator>& positions, Lines& all) {
  // Lines are told apart by position and not by text, so an equal line elsewhere is kept. The
  // positions must point into `all` itself, as iterators of different lists cannot be compared,
  // and this has to run before an edit erases the lines they point at.
  Lines rest;
  for (auto it = all.begin(); it != all.end(); ++it) {
    if (std::find(positions.begin(), positions.end(), it) == positions.end()) rest.push_back(*it);
  }
  (void)lines;
  return rest;
}

char pickSeparator(FuzzedDataProvider& input) {
  static const char common[] = {'=', ' ', ':', '\t'};
  const uint8_t choice = input.ConsumeIntegral<uint8_t>();
  // 200 is a multiple of 4, so the four common separators are equally likely at 50 of 256 choices
  // each; the other 56 lead to a free byte.
  if (choice < 200) return common[choice % sizeof common];
  // A line break as the separator would end every line it writes; no file
  // of the stack is made that way.
  const char any = static_cast<char>(input.ConsumeIntegral<uint8_t>());
  return any == '\n' ? '=' : any;
}

// An empty list is a valid draw and asks for a set with no values. The texts are not filtered, so
// they may be empty, start with blanks or separators, or hold line breaks.
Lines pickValues(FuzzedDataProvider& input) {
  Lines values;
  const int count = input.ConsumeIntegralInRange(0, 3);
  for (int i = 0; i < count; ++i) values.push_back(input.ConsumeRandomLengthString(48));
  return values;
}

// Declared ahead because the list form below calls it for each line.
std::string show(const std::string& text);

std::string show(const Lines& lines) {
  std::string out = "[";
  for (const std::string& line : lines) out += show(line) + " ";
  return out + "]";
}

std::string show(const std::string& text) {
  std::ostringstream out;
  out << '"';
  // The unsigned type matters for bytes above 127: 0xff prints as \xff, four characters, where a
  // negative char would widen to ffffffff and be cut by the buffer. Quotes and backslashes are
  // escaped too, so the report is unambiguous.
  for (unsigned char c : text) {
    if (c >= 32 && c < 127 && c != '"' && c != '\\') {
      out << c;
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", c);
      out << code;
    }
  }
  out << '"';
  return out.str();
}

void editPlain(KeyValueFile& file, FuzzedDataProvider& input, char separator, bool collapse) {
  const bool removing = input.ConsumeBool();
  const std::string key = input.ConsumeRandomLengthString(24);
  // A copy, to compare with after a refused edit; the positions found next point into the file's
  // own list.
  Lines before = file.lines();
  std::list<std::string> oldValues;
  std::list<Lines::iterator> positions;
  file.get(key, oldValues, positions);
  const Lines others = without(before, positions, file.lines());

  // A remove reports true exactly when the lookup beforehand found a value, and an absent key must
  // leave all lines as they were.
  if (removing) {
    FUZZ_CHECK(file.remove(key) == !oldValues.empty(), "remove of " << show(key) << " gave the wrong result");
    std::list<std::string> left;
    FUZZ_CHECK(!file.get(key, left), "remove of " << show(key) << " left a line of it");
    FUZZ_CHECK(file.lines() == others, "remove of " << show(key) << " touched another line");
    return;
  }
  const Lines values = pickValues(input);
  // Printed before the call, so the edit is still shown when the set itself crashes.
  if (std::getenv("ZARN_FUZZ_TRACE")) std::fprintf(stderr, "set %s %s\n", show(key).c_str(), show(values).c_str());
  if (!file.set(key, values)) {
    FUZZ_CHECK(file.lines() == before, "a refused set of " << show(key) << " changed the file");
    return;
  }
  std::list<std::string> now;
  file.get(key, now);
  // Order counts here, unlike in the sectioned edit: the values must come back in the order they
  // were given.
  FUZZ_CHECK(std::vector<std::string>(now.begin(), now.end()) == asRead(values, separator, collapse),
             "set of " << show(key) << " does not read back");
  FUZZ_CHECK(isSubsequence(others, file.lines()), "set of " << show(key) << " lost or moved another line");
  // With five lines, two of them the key's, a set of three values must leave 3 + 3 = 6 lines, and
  // a set of none must leave 3.
  FUZZ_CHECK(file.lines().size() == others.size() + values.size(), "set of " << show(key) << " left extra lines");
}

// The same scheme as editPlain, with the key looked up inside one section. The total number of
// lines is not checked after a set, so an added section head passes.
void editSection(SectionKeyValueFile& file, FuzzedDataProvider& input, char separator, bool collapse) {
  const bool removing = input.ConsumeBool();
  const std::string section = input.ConsumeRandomLengthString(16);
  const std::string key = input.ConsumeRandomLengthString(24);
  Lines before = file.lines();
  std::list<std::string> oldValues;
  std::list<Lines::iterator> positions;
  file.get_section_key(section, key, oldValues, positions);
  const Lines others = without(before, positions, file.lines());

  if (removing) {
    FUZZ_CHECK(file.remove_section_key(section, key) == !oldValues.empty(),
               "remove of " << show(section) << "/" << show(key) << " gave the wrong result");
    FUZZ_CHECK(file.lines() == others, "remove of " << show(section) << "/" << show(key) << " touched another line");
    return;
  }
  const Lines values = pickValues(input);
  if (!file.set_section_key(section, key, values)) {
    FUZZ_CHECK(file.lines() == before, "a refused set of " << show(section) << "/" << show(key) << " changed the file");
    return;
  }
  std::list<std::string> now;
  std::list<Lines::iterator> nowAt;
  file.get_section_key(section, key, now, nowAt);
  // New lines stand below the head in reverse order; only the multiset is fixed.
  std::vector<std::string> got(now.begin(), now.end());
  std::vector<std::string> wanted = asRead(values, separator, collapse);
  std::sort(got.begin(), got.end());
  std::sort(wanted.begin(), wanted.end());
  FUZZ_CHECK(got == wanted, "set of " << show(section) << "/" << show(key) << " does not read back");
  FUZZ_CHECK(isSubsequence(others, file.lines()),
             "set of " << show(section) << "/" << show(key) << " lost or moved another line");
}

// Two separate checks: the bytes on disk against the lines, then a reload against the lines. The
// reload uses the plain class even for a sectioned file, since only the lines are compared.
void checkSaved(const KeyValueFile& file, const std::string& path, char separator, bool collapse) {
  FUZZ_CHECK(const_cast<KeyValueFile&>(file).save(path), "save failed");
  FUZZ_CHECK(zarn_fuzz::readText(path) == joinLines(file.lines()), "the saved file is not the lines");
  KeyValueFile again(separator, collapse);
  FUZZ_CHECK(again.load(path) && again.lines() == file.lines(),
             "a reload gives " << show(again.lines()) << " for " << show(file.lines()));
}

// The file was saved with the separator of this run but is read here with '=' and no collapsing.
// After a run with ':' a line "a:b" is just another line that has to survive.
void editOnDisk(const std::string& path, FuzzedDataProvider& input) {
  const std::string key = input.ConsumeRandomLengthString(24);
  const std::string value = input.ConsumeRandomLengthString(48);
  const Lines before = splitLines(zarn_fuzz::readText(path));
  if (!ZARN::Util::set_keyvalue_file(path, key, value)) {
    FUZZ_CHECK(splitLines(zarn_fuzz::readText(path)) == before, "a refused set_keyvalue_file of " << show(key) << " changed the file");
    return;
  }
  std::string read;
  FUZZ_CHECK(ZARN::Util::get_keyvalue_file(path, key, read) && read == asRead(value, '=', false),
             "set_keyvalue_file of " << show(key) << " does not read back");
  KeyValueFile probe('=', false);
  FUZZ_CHECK(probe.load(path), "reload failed");
  std::list<std::string> values;
  std::list<Lines::iterator> positions;
  probe.get(key, values, positions);
  Lines all = probe.lines();
  // The helper has already rewritten the file, so the key's old lines are found again by putting
  // the earlier lines into a fresh object.
  KeyValueFile old('=', false);
  old.lines() = before;
  std::list<std::string> oldValues;
  std::list<Lines::iterator> oldPositions;
  old.get(key, oldValues, oldPositions);
  const Lines others = without(before, oldPositions, old.lines());
  FUZZ_CHECK(isSubsequence(others, probe.lines()), "set_keyvalue_file of " << show(key) << " lost another line");
  (void)all;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zarn_fuzz::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const char separator = pickSeparator(input);
  const bool collapse = input.ConsumeBool();
  const bool sectioned = input.ConsumeBool();
  // The cap leaves bytes of a long input for the edits that follow.
  const std::string text = input.ConsumeRandomLengthString(4096);

  const std::string path = zarn_fuzz::scratchDir() + "/settings.conf";
  const std::string saved = zarn_fuzz::scratchDir() + "/saved.conf";
  FUZZ_CHECK(zarn_fuzz::writeText(path, text), "cannot write the input file");

  // Both modes use this class; editPlain reaches it through its KeyValueFile base.
  SectionKeyValueFile file(separator, collapse);
  FUZZ_CHECK(file.load(path), "load failed");
  FUZZ_CHECK(file.lines() == splitLines(text), "loading split the text into other lines");
  std::string first;
  std::list<std::string> all;
  for (const std::string& line : splitLines(text)) {
    std::string key, value;
    if (!file.parseKeyLine(line, key, value)) continue;
    // Both lookup forms, the single value and the list, must find each key that the parser
    // accepts.
    FUZZ_CHECK(file.get(key, first) && file.get(key, all), "a key line's key is not found");
    all.clear();
  }

  // Stops once the input is used up, as further draws would only give the same empty edit again.
  for (int edits = 0; edits < 8 && input.remaining_bytes() > 0; ++edits) {
    if (sectioned) {
      editSection(file, input, separator, collapse);
    } else {
      editPlain(file, input, separator, collapse);
    }
  }
  // Runs even without edits, so a plain load and save is covered. The edit on disk then works on
  // this saved copy.
  checkSaved(file, saved, separator, collapse);
  if (input.remaining_bytes() > 0) editOnDisk(saved, input);
  return 0;
}
