// A long answer sent as HTTP/1.1 chunks while it is produced: the status
// line and headers before the first piece, each piece as one chunk, and
// the last chunk after the rest. The session writes the bytes
// (Session::chunkedHead, Session::sendFromWorker); this only frames them.
#ifndef ZARN_CIMXML_CHUNKWRITER_H
#define ZARN_CIMXML_CHUNKWRITER_H

#include <cstddef>
#include <sstream>
#include <string>

#include "zarn/cimxml/operations/CimOperations.h"

namespace ZARN {
namespace CimXml {

template <class Session>
class ChunkWriter : public ResponseWriter {
 public:
  explicit ChunkWriter(Session& session) : m_session(session) {}

  bool write(const std::string& piece) override {
    std::string bytes;
    if (!m_started) {
      m_started = true;
      bytes = m_session.chunkedHead();
    }
    appendChunk(bytes, piece);
    return m_session.sendFromWorker(std::move(bytes));
  }

  // The rest of the answer and its last chunk.
  bool finish(const std::string& rest) {
    std::string bytes;
    appendChunk(bytes, rest);
    bytes += "0\r\n\r\n";
    return m_session.sendFromWorker(std::move(bytes));
  }

  bool started() const { return m_started; }
  std::size_t size() const { return m_size; }

 private:
  void appendChunk(std::string& bytes, const std::string& piece) {
    if (piece.empty()) return;
    std::ostringstream size;
    size << std::hex << piece.size();
    bytes.reserve(bytes.size() + piece.size() + 16);
    bytes += size.str();
    bytes += "\r\n";
    bytes += piece;
    bytes += "\r\n";
    m_size += piece.size();
  }

  Session& m_session;
  bool m_started = false;
  std::size_t m_size = 0;
};

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_CHUNKWRITER_H
