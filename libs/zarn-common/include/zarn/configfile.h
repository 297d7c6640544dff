// One XML property file of a configuration stack (see zarn/Config.h).
//
// The file is a document whose first element (the root, "ZARN-service" in the
// stack's files, its name is not checked) holds a "properties" element with
// one <property name="..." value="..."/> per entry. The parsed document is
// kept in memory from one load to the next and written out whole on save, so
// nodes this class does not read survive a save. When several property
// elements carry one name, the last one is the entry. A property without a
// value attribute has the empty value.
//
// The class does not lock; one object must not be used by two threads at a
// time.
#ifndef ZARN_CONFIGFILE_H
#define ZARN_CONFIGFILE_H

#include <sys/stat.h>

#include <ctime>
#include <map>
#include <memory>
#include <string>

class TiXmlDocument;
class TiXmlElement;

class configfile {
 public:
  // Stores the path; reads nothing.
  explicit configfile(const std::string& path);
  ~configfile();
  configfile(const configfile&) = delete;
  configfile& operator=(const configfile&) = delete;

  // Reads the file again. True when it was parsed and has a root and a
  // "properties" element. A failed load leaves no entries. A missing file
  // leaves the document in memory as it was.
  bool load();

  // Replaces the file on disk by the document in memory, crash-safely (the
  // previous file stays whole when the write fails). Records the status of the
  // file now at the path either way, so that this process's own write never
  // counts as a change.
  bool save();

  // The key's property element, or null.
  TiXmlElement* find(const std::string& key) const;

  // The key's value, or false with `value` cleared. Never reloads.
  bool get(const std::string& key, std::string& value) const;

  // The key's value in place, or null. Valid until the next load or set.
  // Never reloads.
  const std::string* valueOf(const std::string& key) const;

  // Sets the key's value in memory only, appending a property element for a
  // new key. False (and an ERROR) when the file has no "properties" element.
  bool set(const std::string& key, const std::string& value);
  // The same, taking over the text of `value` (left with unspecified
  // contents) instead of copying it.
  bool set(const std::string& key, std::string&& value);

  // Sets values[key] for every entry of this file; other keys stay.
  void getValues(std::map<std::string, std::string>& values) const;

  // The file's modification time on disk in whole seconds; 0 when it does not
  // exist or its time cannot be read.
  std::time_t getLastWriteTime() const;

  // True when the file on disk is no longer the one seen at the last load or
  // save. The modification time is compared at the file system's full
  // resolution, together with the file's identity and size, so that another
  // program's write within the same second is not missed. One status query.
  bool isFileChanged() const;

  const std::string& getFilePath() const { return m_filePath; }

  // A private file is saved with mode 0600 whatever the umask, and a looser
  // file at the path is tightened by the save; any other file keeps the mode
  // it has (a new one gets 0666 less the umask). Off until set.
  void setPrivate(bool privateFile) { m_private = privateFile; }
  bool isPrivate() const { return m_private; }

  // Whole-document helpers shared by the readers of the stack's XML files.
  //
  // readDocument parses `path` into `document` with the XML library's default
  // encoding detection; on failure `error` describes why (the library's
  // description, or why the file could not be opened). `opened`, when given,
  // receives the status of the file that was read.
  static bool readDocument(const std::string& path, TiXmlDocument& document, std::string& error,
                           struct stat* opened = nullptr);
  // The document as text, in the XML library's layout (four-blank indent, one
  // element per line; a value holding a double quote in single quotes).
  // Markup and control characters are escaped, so every byte but NUL comes
  // back unchanged.
  static std::string documentText(const TiXmlDocument& document);
  // The same into `text`, whose storage is reused.
  static void documentText(const TiXmlDocument& document, std::string& text);
  // Replaces `path` by the document's text crash-safely; `written` receives
  // the status of the new file. The text is composed in `buffer` when given.
  // `privateFile`: the file gets mode 0600 (see setPrivate).
  static bool writeDocument(const std::string& path, const TiXmlDocument& document,
                            std::string& error, struct stat* written = nullptr,
                            std::string* buffer = nullptr, bool privateFile = false);

 private:
  // What the file on disk looked like; all zero for "no file".
  struct Stamp {
    std::time_t seconds = 0;
    long nanoseconds = 0;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    bool operator==(const Stamp& other) const;
  };
  static Stamp stampOf(const struct stat& status);
  // The key's element, appended with its name when new; null (and an ERROR)
  // while set is refused.
  TiXmlElement* entryFor(const std::string& key);
  Stamp currentStamp() const;

  std::string m_filePath;
  Stamp m_lastWrite;  // at the last successful load and after every save
  std::unique_ptr<TiXmlDocument> m_document;
  TiXmlElement* m_properties;  // into m_document; null while set is refused
  std::map<std::string, TiXmlElement*> m_propertyMap;  // into m_document
  // The text of the last save. Kept so that saving a large document again
  // does not fault in fresh memory each time.
  std::string m_saveBuffer;
  bool m_private = false;
};

#endif
