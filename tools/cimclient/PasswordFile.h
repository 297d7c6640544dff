// The broker password, kept in a file that only its owner may open.
#ifndef ZARN_TOOLS_CIMCLIENT_PASSWORDFILE_H
#define ZARN_TOOLS_CIMCLIENT_PASSWORDFILE_H

#include <string>

namespace ZARN {
namespace CimClient {

// The largest password file read, so a wrong path (a log, a device) fails
// clearly instead of being sent.
extern const long kMaxPasswordFileSize;

// Reads the password from `path`: the whole file without its trailing line
// break(s). Refused, with `error` naming the path and the reason but never
// the content, when the file is not a regular file, when its group or others
// have any access to it, or when it is larger than kMaxPasswordFileSize.
bool readPasswordFile(const std::string& path, std::string& password, std::string& error);

// Reads the password from the open descriptor `fd` (a pipe its parent
// wrote it into, say): everything up to the end of the data, without its
// trailing line break(s), at most kMaxPasswordFileSize bytes. The
// descriptor is closed in any case. `error` never holds the content.
bool readPasswordFd(int fd, std::string& password, std::string& error);

// Overwrites the text's bytes before it is released.
void wipe(std::string& secret);

}  // namespace CimClient
}  // namespace ZARN

#endif
