/*
 * Walks the text from lead byte to lead byte and checks that the continuation bytes a lead from C2
 * to F4 calls for are present. Empty text passes.
 */
#include "zarn/cimxml/common/Utf8Text.h"

#include <cstdint>
#include <cstring>

namespace ZARN {
namespace CimXml {

bool wholeUtf8Sequences(const std::string& text) {
  const std::size_t size = text.size();
  const char* data = text.data();
  for (std::size_t i = 0; i < size;) {
    // Requests are mostly ASCII: eight such bytes are skipped at once.
    std::uint64_t word;
    if (size - i >= sizeof word) {
      std::memcpy(&word, data + i, sizeof word);
      // The mask tests the top bit of each byte, so byte order does not matter; memcpy allows any
      // alignment.
      if ((word & 0x8080808080808080ull) == 0) {
        i += sizeof word;
        continue;
      }
    }
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    // A sequence cut off by the end of the text fails here, before its bytes are read.
    if (length > size - i) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if (next < 0x80 || next > 0xBF) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace CimXml
}  // namespace ZARN
