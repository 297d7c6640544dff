// A throw-away TLS server identity for tests: a fresh key and a self-signed
// certificate for one host name or IP address, with the certificate also
// written as a PEM file that a client can take as its CA file.
#ifndef ZARN_TESTS_TOOLS_TLSIDENTITY_H
#define ZARN_TESTS_TOOLS_TLSIDENTITY_H

#include <string>

typedef struct ssl_ctx_st SSL_CTX;

namespace zarn_test {

class TlsIdentity {
 public:
  // `subjectAltName` as OpenSSL writes it: "IP:127.0.0.1" or "DNS:broker".
  TlsIdentity(const std::string& subjectAltName, const std::string& certificateFile);
  ~TlsIdentity();
  TlsIdentity(const TlsIdentity&) = delete;
  TlsIdentity& operator=(const TlsIdentity&) = delete;

  bool ok() const { return m_context != nullptr; }
  SSL_CTX* context() const { return m_context; }

 private:
  SSL_CTX* m_context = nullptr;
};

}  // namespace zarn_test

#endif
