// Remembers the credentials another authenticator accepted, so that a client
// sending the same Basic credentials with every request pays the password
// check (a SHA-512 crypt, or a PAM conversation) once per period instead of
// every time.
//
// What is remembered is an HMAC-SHA-256, under a key drawn at random when
// the cache is made, of the user name, the password and the client's
// address; the password itself is never kept. The address is part of it
// because PAM may decide by the client's host. Only acceptances are
// remembered: a refused or failed check is asked again every time. Each
// acceptance holds for `lifetime`; all of them are forgotten as soon as the
// watched file (the password file) changes its device, inode, size or
// modification time. At most kMaxEntries are held: past that the expired
// ones go, then the oldest.
#ifndef ZARN_CIMXML_CACHINGAUTHENTICATOR_H
#define ZARN_CIMXML_CACHINGAUTHENTICATOR_H

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "zarn/cimxml/authentication/Authenticator.h"

struct evp_mac_ctx_st;

namespace ZARN {
namespace CimXml {

class CachingAuthenticator : public Authenticator {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kMaxEntries = 1024;

  // `inner` must outlive the cache. `watchedFile` empty: nothing is watched
  // and acceptances end only with their lifetime. `now` is for tests.
  CachingAuthenticator(Authenticator& inner, std::chrono::seconds lifetime, std::string watchedFile,
                       std::function<Clock::time_point()> now = Clock::now);
  ~CachingAuthenticator() override;
  CachingAuthenticator(const CachingAuthenticator&) = delete;
  CachingAuthenticator& operator=(const CachingAuthenticator&) = delete;

  AuthResult authenticate(const std::string& user, const std::string& password,
                          const std::string& remoteAddress, std::string* detail) override;

  // How many acceptances are held now, for tests.
  std::size_t size() const;

 private:
  using Digest = std::array<unsigned char, 32>;
  struct Stamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    struct timespec modified {};
    bool operator==(const Stamp& o) const;
    bool operator!=(const Stamp& o) const { return !(*this == o); }
  };

  Stamp watchedStamp() const;
  // False when the digest could not be made (then nothing is remembered).
  bool digest(const std::string& user, const std::string& password, const std::string& remoteAddress,
              Digest* out) const;
  // Under the lock: forgets everything if the file changed.
  void catchUp(const Stamp& now);
  void remember(const Digest& key, Clock::time_point now);

  Authenticator& m_inner;
  const Clock::duration m_lifetime;
  const std::string m_watchedFile;
  const std::function<Clock::time_point()> m_now;
  // HMAC-SHA-256 set up with the key; each digest starts from a copy, so
  // the key's pads are computed once. Null when no key could be had.
  evp_mac_ctx_st* m_keyed = nullptr;
  mutable std::mutex m_mutex;
  Stamp m_stamp;
  std::map<Digest, Clock::time_point> m_expiry;
};

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_CACHINGAUTHENTICATOR_H
