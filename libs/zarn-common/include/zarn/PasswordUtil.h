// Encoding of stored passwords.
//
// A stored password names its encoding: "base64" (Base64 text) or "plaintext"
// (unchanged). Names are compared exactly and case-sensitively.
#ifndef ZARN_PASSWORDUTIL_H
#define ZARN_PASSWORDUTIL_H

#include <string>

namespace ZARN {

// The encoding names: "base64" and "plaintext".
extern const std::string g_password_type_base64;
extern const std::string g_password_type_plaintext;

class PasswordUtil {
 public:
  // Note the argument orders: the input comes first here, the type first in
  // Decode; callers rely on both.
  //
  // "base64": `output` becomes the standard Base64 text of every byte of
  // `input`, as one line without line breaks. "plaintext": `output` becomes
  // `input`. Any other type: false, `output` unchanged.
  static bool Encode(const std::string& input, const std::string& type, std::string& output);

  // "base64": `output` becomes what could be decoded from `input` (up to its
  // first NUL byte); true even for text that is no valid Base64. "plaintext":
  // `output` becomes `input`. Any other type: false, `output` unchanged.
  static bool Decode(const std::string& type, const std::string& input, std::string& output);
};

}  // namespace ZARN

#endif
