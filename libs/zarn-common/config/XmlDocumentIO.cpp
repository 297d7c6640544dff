// Reading and writing whole XML documents for the stack's configuration,
// description and registry files.
#include <fcntl.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "zarn/AtomicFile.h"
#include "zarn/configfile.h"

namespace {

bool readAll(FILE* stream, std::string& bytes) {
  char buffer[65536];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, stream)) > 0;) bytes.append(buffer, got);
  return std::ferror(stream) == 0;
}

// How many bytes the XML library takes for one character in a document it
// reads as UTF-8, judging by the first byte alone.
std::size_t utf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

// A document the XML library takes for UTF-8 (an XML declaration without an
// encoding or naming UTF-8, or a byte-order mark) is read a character at a
// time. A lead byte without its continuation bytes then swallows the bytes
// after it: an entity that follows is not decoded, a closing quote is lost
// and the rest of the file no longer parses. Values are bytes (the job store
// keeps whatever a client sent), so such a file is read a byte at a time.
bool wholeUtf8Sequences(const std::string& bytes) {
  const std::size_t size = bytes.size();
  for (std::size_t i = 0; i < size;) {
    const std::size_t length = utf8Length(static_cast<unsigned char>(bytes[i]));
    if (length > size - i) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
      if (next < 0x80 || next > 0xBF) return false;
    }
    i += length;
  }
  return true;
}

// Reads the document a byte at a time, as the library reads one without an
// encoding of its own; a byte-order mark, which only a UTF-8 read skips, is
// left out first.
bool loadByteWise(const std::string& bytes, TiXmlDocument& document, std::string& error) {
  static const char kByteOrderMark[] = "\xEF\xBB\xBF";
  std::size_t start = bytes.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
  FILE* memory = fmemopen(const_cast<char*>(bytes.data() + start), bytes.size() - start, "rb");
  if (memory == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  const bool parsed = document.LoadFile(memory, TIXML_ENCODING_LEGACY);
  if (!parsed) error = document.ErrorDesc();
  std::fclose(memory);
  return parsed;
}

}  // namespace

bool configfile::readDocument(const std::string& path, TiXmlDocument& document,
                              std::string& error, struct stat* opened) {
  document.Clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat status;
  if (fstat(fd, &status) != 0) {
    error = std::strerror(errno);
    close(fd);
    return false;
  }
  // A directory or a device would hand the parser a meaningless length.
  if (!S_ISREG(status.st_mode)) {
    error = S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    close(fd);
    return false;
  }
  FILE* stream = fdopen(fd, "rb");
  if (stream == nullptr) {
    error = std::strerror(errno);
    close(fd);
    return false;
  }
  bool parsed = false;
  try {
    std::string bytes;
    if (!readAll(stream, bytes)) {
      error = std::strerror(errno);
    } else if (wholeUtf8Sequences(bytes)) {
      std::rewind(stream);
      parsed = document.LoadFile(stream);
      if (!parsed) error = document.ErrorDesc();
    } else {
      parsed = loadByteWise(bytes, document, error);
    }
  } catch (const std::bad_alloc&) {
    document.Clear();
    error = "out of memory";
  }
  std::fclose(stream);
  if (parsed && opened != nullptr) *opened = status;
  return parsed;
}

bool configfile::writeDocument(const std::string& path, const TiXmlDocument& document,
                               std::string& error, struct stat* written, std::string* buffer,
                               bool privateFile) {
  ZARN::AtomicWriteResult result;
  try {
    std::string local;
    std::string& text = buffer != nullptr ? *buffer : local;
    documentText(document, text);
    result = privateFile ? ZARN::writeFileAtomically(path, text, ZARN::kPrivateFileMode)
                         : ZARN::writeFileAtomically(path, text);
  } catch (const std::bad_alloc&) {
    error = "out of memory";
    return false;
  }
  if (!result.ok) {
    error = result.error;
    return false;
  }
  if (written != nullptr) *written = result.written;
  return true;
}
