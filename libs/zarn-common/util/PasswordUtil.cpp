/*
 * Turns a password into its stored text and back, by a type name that is either plaintext, which
 * copies the input, or base64. The base64 way runs the data through a filter stacked on a memory
 * buffer, built by one helper for both directions. An unknown type returns false and leaves the
 * output as it was.
 */
#include "zarn/PasswordUtil.h"

#include <openssl/bio.h>
#include <openssl/buffer.h>
#include <openssl/evp.h>

#include <climits>

namespace ZARN {

// Made before the library's other globals, like the logging ones.
const std::string g_password_type_base64 __attribute__((init_priority(101))) = "base64";
const std::string g_password_type_plaintext __attribute__((init_priority(101))) = "plaintext";

namespace {

// A base64 filter without line breaks pushed onto `sink`; null on failure
// (`sink` is then freed too).
BIO* base64Over(BIO* sink) {
  if (sink == nullptr) return nullptr;
  BIO* filter = BIO_new(BIO_f_base64());
  if (filter == nullptr) {
    BIO_free(sink);
    return nullptr;
  }
  // Without this flag the encoder would break its text into lines, and the decoder would expect
  // such breaks.
  BIO_set_flags(filter, BIO_FLAGS_BASE64_NO_NL);
  return BIO_push(filter, sink);
}

}  // namespace

bool PasswordUtil::Encode(const std::string& input, const std::string& type, std::string& output) {
  if (type == g_password_type_plaintext) {
    output = input;
    return true;
  }
  if (type != g_password_type_base64) return false;

  BIO* chain = base64Over(BIO_new(BIO_s_mem()));
  if (chain == nullptr) return false;
  const char* data = input.data();
  size_t left = input.size();
  // BIO_write takes an int length, hence the pieces. The filter holds back an incomplete group of
  // three bytes until the flush: "abcd" gives "YWJj", then "ZA==".
  while (left > 0) {
    int piece = left > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(left);
    int written = BIO_write(chain, data, piece);
    if (written <= 0) {
      BIO_free_all(chain);
      return false;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  (void)BIO_flush(chain);
  BUF_MEM* buffer = nullptr;
  // The buffer still belongs to the chain, so its bytes are copied before the chain is freed.
  BIO_get_mem_ptr(chain, &buffer);
  if (buffer == nullptr || buffer->length < 1) {
    output.clear();
  } else {
    output.assign(buffer->data, buffer->length);
  }
  BIO_free_all(chain);
  return true;
}

bool PasswordUtil::Decode(const std::string& type, const std::string& input, std::string& output) {
  if (type == g_password_type_plaintext) {
    output = input;
    return true;
  }
  if (type != g_password_type_base64) return false;

  output.clear();
  // Length -1: the text up to its first NUL byte.
  BIO* chain = base64Over(BIO_new_mem_buf(input.c_str(), -1));
  if (chain == nullptr) return true;
  char buffer[256];
  int got;
  while ((got = BIO_read(chain, buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<size_t>(got));
  BIO_free_all(chain);
  return true;
}

}  // namespace ZARN
