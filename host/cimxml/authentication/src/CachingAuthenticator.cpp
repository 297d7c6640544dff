#include "zarn/cimxml/authentication/CachingAuthenticator.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <sys/stat.h>

#include <cstdint>

namespace ZARN {
namespace CimXml {

namespace {

void appendField(std::string& out, const std::string& field) {
  // Each field with its length first, so that ("ab", "c") and ("a", "bc")
  // never give the same text.
  const std::uint64_t n = field.size();
  for (int i = 0; i < 8; ++i) out += static_cast<char>((n >> (8 * i)) & 0xff);
  out += field;
}

}  // namespace

bool CachingAuthenticator::Stamp::operator==(const Stamp& o) const {
  return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
         modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
}

CachingAuthenticator::CachingAuthenticator(Authenticator& inner, std::chrono::seconds lifetime,
                                           std::string watchedFile, std::function<Clock::time_point()> now)
    : m_inner(inner), m_lifetime(lifetime), m_watchedFile(std::move(watchedFile)), m_now(std::move(now)) {
  // Without a secret key the digests could be computed by anyone who reads
  // the process's memory image and guesses passwords offline; with one,
  // they are worthless outside this process.
  // Without a key nothing is remembered and every request is checked.
  unsigned char key[32];
  if (RAND_bytes(key, sizeof key) == 1) {
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX* ctx = mac ? EVP_MAC_CTX_new(mac) : nullptr;
    char digestName[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
                                 OSSL_PARAM_construct_end()};
    if (ctx && EVP_MAC_init(ctx, key, sizeof key, params) == 1) {
      m_keyed = ctx;
    } else {
      EVP_MAC_CTX_free(ctx);
    }
    EVP_MAC_free(mac);  // the context holds its own reference
  }
  OPENSSL_cleanse(key, sizeof key);
  m_stamp = watchedStamp();
}

CachingAuthenticator::~CachingAuthenticator() { EVP_MAC_CTX_free(m_keyed); }

CachingAuthenticator::Stamp CachingAuthenticator::watchedStamp() const {
  Stamp s;
  struct stat st;
  if (m_watchedFile.empty() || stat(m_watchedFile.c_str(), &st) != 0) return s;
  s.exists = true;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = st.st_size;
  s.modified = st.st_mtim;
  return s;
}

bool CachingAuthenticator::digest(const std::string& user, const std::string& password,
                                  const std::string& remoteAddress, Digest* out) const {
  std::string text;
  text.reserve(24 + user.size() + password.size() + remoteAddress.size());
  appendField(text, user);
  appendField(text, password);
  appendField(text, remoteAddress);
  // Copying only reads the keyed context, so threads may do it at once.
  EVP_MAC_CTX* ctx = EVP_MAC_CTX_dup(m_keyed);
  std::size_t length = 0;
  const bool ok = ctx && EVP_MAC_update(ctx, reinterpret_cast<const unsigned char*>(text.data()), text.size()) == 1 &&
                  EVP_MAC_final(ctx, out->data(), &length, out->size()) == 1 && length == out->size();
  EVP_MAC_CTX_free(ctx);
  OPENSSL_cleanse(&text[0], text.size());
  return ok;
}

void CachingAuthenticator::catchUp(const Stamp& now) {
  if (now == m_stamp) return;
  m_expiry.clear();
  m_stamp = now;
}

void CachingAuthenticator::remember(const Digest& key, Clock::time_point now) {
  if (m_expiry.size() >= kMaxEntries && m_expiry.count(key) == 0) {
    for (auto it = m_expiry.begin(); it != m_expiry.end();) {
      it = it->second <= now ? m_expiry.erase(it) : std::next(it);
    }
    if (m_expiry.size() >= kMaxEntries) {
      // Every entry lives as long, so the one to expire first is the oldest.
      auto oldest = m_expiry.begin();
      for (auto it = m_expiry.begin(); it != m_expiry.end(); ++it) {
        if (it->second < oldest->second) oldest = it;
      }
      m_expiry.erase(oldest);
    }
  }
  m_expiry[key] = now + m_lifetime;
}

AuthResult CachingAuthenticator::authenticate(const std::string& user, const std::string& password,
                                              const std::string& remoteAddress, std::string* detail) {
  Digest key;
  if (!m_keyed || !isAcceptableUserName(user) || !digest(user, password, remoteAddress, &key))
    return m_inner.authenticate(user, password, remoteAddress, detail);
  const Stamp before = watchedStamp();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    catchUp(before);
    auto it = m_expiry.find(key);
    if (it != m_expiry.end()) {
      if (it->second > m_now()) return AuthResult::Accepted;
      m_expiry.erase(it);
    }
  }
  const AuthResult result = m_inner.authenticate(user, password, remoteAddress, detail);
  if (result != AuthResult::Accepted) return result;
  std::lock_guard<std::mutex> lock(m_mutex);
  // Kept only when the file has not changed since the check began (it may
  // have been read before the change): otherwise the next request checks
  // again against the new file.
  if (m_stamp == before && watchedStamp() == before) remember(key, m_now());
  return result;
}

std::size_t CachingAuthenticator::size() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_expiry.size();
}

}  // namespace CimXml
}  // namespace ZARN
