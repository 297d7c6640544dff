// A stack of XML property files (see configfile.h).
//
// Files are kept in the order added. A lookup asks the last file first and
// goes towards the first, so a later file overrides an earlier one; the first
// file is the source of default values; every write goes into the last file,
// and only when the effective value really changes. With automatic reload on,
// a lookup reads a file again before answering from it when the file changed
// on disk.
//
// No operation throws; failures are results and log lines. The class does not
// lock, and a lookup can change state (reload): one Config must not be used by
// two threads at a time.
#ifndef ZARN_CONFIG_H
#define ZARN_CONFIG_H

#include <map>
#include <string>
#include <utility>
#include <vector>

class configfile;

namespace ZARN {

class Config {
 public:
  Config();
  Config(const Config&) = delete;
  Config& operator=(const Config&) = delete;

  // The virtual operations, in this order, are the ones a derived
  // configuration overrides; the three-argument get and set reach the
  // two-argument get through the virtual call.

  // The effective value: the last file that holds the key answers. False, and
  // `value` cleared, when no file does.
  virtual bool get(const std::string& key, std::string& value);
  // As above; when the key is found, `defaultValue` receives its value in the
  // first file (empty when the first file lacks it). When it is not found,
  // `defaultValue` is left as it was.
  virtual bool get(const std::string& key, std::string& value, std::string& defaultValue);
  // Stores the value in the last file and saves it; true at once without any
  // write when the effective value already equals `value`. A failed save
  // leaves the file's entries as they are on disk.
  virtual bool set(const std::string& key, const std::string& value);
  // Clears `values` and fills it from every file, first to last, so later
  // files override earlier ones. Never reloads.
  virtual void getValues(std::map<std::string, std::string>& values);
  virtual ~Config();

  // Declared after the destructor so that the five operations above keep
  // their slots.
  //
  // Sets several keys with one save of the last file. Each key follows the
  // rule of the single set: it is left alone when its effective value already
  // equals the new one; of several entries for one key the last counts.
  // Nothing is written when no key changes. False when there are no files,
  // the last file refuses, or the save fails; none of the batch is in effect
  // then. The entries are taken by value so that a caller can hand over large
  // values without a copy. The comparison uses the files' lookup rule
  // directly: a derived class that changes lookups or restricts the single
  // set must override this one as well.
  virtual bool set(std::vector<std::pair<std::string, std::string>> entries);

  // How this class writes a file. Shared: the file keeps its mode (a new one
  // gets 0666 less the umask), for the files an operator writes. Private:
  // mode 0600 whatever the umask, a looser file being tightened by the next
  // save, for files that hold what only the service may read (its runtime
  // settings and the job store among them).
  enum class FileAccess { Shared, Private };

  // Adds `path` and loads it. A required file that fails to load is not
  // added; any other file is added even when its load fails. The result is
  // the load's.
  bool addFile(const std::string& path, bool required, FileAccess access = FileAccess::Shared);
  // Writes a new file at `path` (a root element `rootName` holding an empty
  // "properties" element, replacing whatever is there crash-safely) and adds
  // it as a required file.
  bool addNewFile(const std::string& path, const std::string& rootName,
                  FileAccess access = FileAccess::Shared);

  bool isAutomaticReload() const { return m_automaticReload; }
  void setAutomaticReload(bool automaticReload) { m_automaticReload = automaticReload; }

 private:
  // The effective value in place, reloading visited files as get does; null
  // when no file holds the key. Valid until the next load or set.
  const std::string* lookup(const std::string& key);

  std::vector<configfile*> m_files;  // owned; first = lowest priority
  bool m_automaticReload;
};

}  // namespace ZARN

#endif
