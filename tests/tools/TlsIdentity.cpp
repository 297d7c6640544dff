#include "TlsIdentity.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace zarn_test {

namespace {

struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct ExtensionDeleter {
  void operator()(X509_EXTENSION* extension) const { X509_EXTENSION_free(extension); }
};

bool writePem(X509* certificate, const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return false;
  bool written = PEM_write_X509(file, certificate) == 1;
  return std::fclose(file) == 0 && written;
}

}  // namespace

TlsIdentity::TlsIdentity(const std::string& subjectAltName, const std::string& certificateFile) {
  std::unique_ptr<EVP_PKEY, KeyDeleter> key(EVP_EC_gen("P-256"));
  std::unique_ptr<X509, CertificateDeleter> certificate(X509_new());
  if (!key || !certificate) return;
  X509* cert = certificate.get();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key.get());
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("zarn test broker"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509V3_CTX extensionContext;
  X509V3_set_ctx_nodb(&extensionContext);
  X509V3_set_ctx(&extensionContext, cert, cert, nullptr, nullptr, 0);
  std::unique_ptr<X509_EXTENSION, ExtensionDeleter> altName(X509V3_EXT_conf_nid(
      nullptr, &extensionContext, NID_subject_alt_name, subjectAltName.c_str()));
  if (!altName || X509_add_ext(cert, altName.get(), -1) != 1) return;
  if (X509_sign(cert, key.get(), EVP_sha256()) == 0) return;
  if (!writePem(cert, certificateFile)) return;

  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (context == nullptr) return;
  if (SSL_CTX_use_certificate(context, cert) != 1 ||
      SSL_CTX_use_PrivateKey(context, key.get()) != 1) {
    SSL_CTX_free(context);
    return;
  }
  m_context = context;
}

TlsIdentity::~TlsIdentity() { SSL_CTX_free(m_context); }

}  // namespace zarn_test
