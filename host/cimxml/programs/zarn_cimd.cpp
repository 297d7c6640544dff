// zarn-cimd: serves CMPI provider modules to CIM clients over CIM-XML.
//
//   zarn-cimd [--config FILE] [--set NAME=VALUE]...
//
// It reads the settings (see CimdSettings.h), the class descriptions from
// the schema's MOF files and the providers from the sfcb registration file,
// loads the modules through the in-house broker and answers CIM operation
// requests on http://ADDRESS:PORT/cimom (and https://HTTPS_ADDRESS:HTTPS_PORT
// with a certificate) until it gets SIGINT or SIGTERM; requests in progress
// then get up to five seconds to finish.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/stat.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "zarn/cimxml/authentication/CachingAuthenticator.h"
#include "zarn/cimxml/connections/CimServer.h"
#include "zarn/cimxml/settings/CimdSettings.h"
#include "zarn/cimxml/repository/ClassRepository.h"
#include "zarn/cimxml/settings/HostRoot.h"
#include "zarn/cimxml/authentication/PamAuthenticator.h"
#include "zarn/cimxml/authentication/PasswordFileAuthenticator.h"
#include "zarn/cimxml/authentication/SessionTokenAuthenticator.h"
#include "zarn/cimxml/repository/RegistrationFile.h"
#include "zarn/cimxml/delivery/ListenerDelivery.h"
#include "zarn/cimxml/repository/InteropNamespace.h"
#include "zarn/cimxml/settings/StackSettings.h"
#include "zarn/cimxml/subscriptions/FilterActivation.h"
#include "zarn/cimxml/subscriptions/IndicationRouter.h"
#include "zarn/cimxml/subscriptions/InteropSubscriptions.h"
#include "zarn/cimxml/subscriptions/SubscriptionStore.h"
#include "zarn/host/Broker.h"
#include "zarn/SessionFile.h"

using namespace ZARN::CimXml;

namespace {

const char kUsage[] =
    "usage: zarn-cimd [--config FILE] [--set NAME=VALUE]...\n"
    "Serves the provider modules of the registration file over CIM-XML.\n"
    "  --config FILE     settings file (default: ROOT/etc/zarn/zarn-cimd.xml if it exists)\n"
    "  --set NAME=VALUE  one setting, after the settings file (e.g. --set port=15988)\n"
    "ROOT is $ZARN_ROOT, or the tree this program is installed in.\n";

int g_stopPipe[2] = {-1, -1};

void onStopSignal(int) {
  const char byte = 1;
  ssize_t ignored = write(g_stopPipe[1], &byte, 1);
  (void)ignored;
}

// localhost, 127.0.0.0/8, ::1, and 127.0.0.0/8 as IPv6 maps it
// (::ffff:127.0.0.0/104), in any spelling inet_pton reads.
bool isLoopback(const std::string& address) {
  if (address == "localhost") return true;
  in_addr v4;
  if (inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6;
  if (inet_pton(AF_INET6, address.c_str(), &v6) != 1) return false;
  return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
}

int fail(const std::string& message) {
  std::cerr << "zarn-cimd: " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string configFile;
  std::vector<std::pair<std::string, std::string>> overrides;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if ((arg == "--config" || arg == "--set") && i + 1 < argc) {
      const std::string value = argv[++i];
      if (arg == "--config") {
        configFile = value;
        continue;
      }
      const std::string::size_type eq = value.find('=');
      if (eq == std::string::npos || eq == 0) return fail("--set needs NAME=VALUE\n" + std::string(kUsage));
      overrides.emplace_back(value.substr(0, eq), value.substr(eq + 1));
      continue;
    }
    std::cerr << kUsage;
    return 2;
  }

  const std::string root = hostRoot();
  if (root.empty()) return fail("cannot tell the installation root; set ZARN_ROOT");
  // The module reads ZARN_ROOT when it loads; give it this root.
  const char* env = std::getenv("ZARN_ROOT");
  if (env == nullptr || *env == '\0') setenv("ZARN_ROOT", root.c_str(), 1);

  CimdSettings settings = defaultSettings(root);
  std::string error;
  if (configFile.empty()) {
    struct stat st;
    const std::string defaultFile = root + "/" + kSettingsFile;
    if (stat(defaultFile.c_str(), &st) == 0) configFile = defaultFile;
  }
  if (!configFile.empty() && !loadSettingsFile(configFile, &settings, &error)) return fail(error);
  for (const auto& o : overrides) {
    if (!applySetting(&settings, o.first, o.second, &error)) return fail(error);
  }
  HostLog log(settings.logLevel);

  ClassRepository classes;
  if (!classes.addMofFiles(settings.classFiles, &error)) return fail(error);
  std::vector<ZARN::Host::ProviderRegistration> registrations;
  if (!readRegistrationFile(settings.registrationFile, &registrations, &error)) return fail(error);
  for (const ZARN::Host::ProviderRegistration& r : registrations) {
    if (classes.find(r.className) == nullptr)
      return fail(settings.registrationFile + ": class " + r.className + " is in none of the class files");
  }

  std::unique_ptr<Authenticator> authenticator;
  if (settings.authentication == AuthMode::PasswordFile) {
    std::unique_ptr<PasswordFileAuthenticator> file(new PasswordFileAuthenticator(settings.passwordFile));
    if (!file->load(&error)) return fail(error);
    authenticator = std::move(file);
  } else if (settings.authentication == AuthMode::Pam) {
    authenticator.reset(new PamAuthenticator(settings.pamService, settings.pamConfigDirectory));
  } else if (!isLoopback(settings.address)) {
    log.write(LogLevel::Warn, "authentication is off and " + settings.address +
                                  " is not a loopback address: anyone who reaches it may call the providers");
  }

  std::unique_ptr<Authenticator> cache;
  if (authenticator && settings.authCacheSeconds > 0) {
    cache.reset(new CachingAuthenticator(
        *authenticator, std::chrono::seconds(settings.authCacheSeconds),
        settings.authentication == AuthMode::PasswordFile ? settings.passwordFile : std::string()));
  }

  // Session tokens are checked before the cache and never go into it: a
  // token stops working as soon as its session file is gone or stale.
  std::unique_ptr<Authenticator> tokens;
  if (authenticator && settings.acceptSessionTokens) {
    tokens.reset(new SessionTokenAuthenticator(ZARN::sessionDirectoryBelow(settings.root), ZARN::sessionTimeout(),
                                               cache ? *cache : *authenticator));
  }
  Authenticator* const credentials = tokens ? tokens.get() : cache ? cache.get() : authenticator.get();

  ServerOptions options;
  options.address = settings.address;
  options.port = settings.port;
  options.threads = settings.threads;
  options.maxRequestSize = settings.maxRequestSize;
  options.keepAliveRequests = settings.keepAliveRequests;
  options.keepAliveTimeout = settings.keepAliveTimeout;
  options.requestTimeout = settings.requestTimeout;
  options.headerTimeout = settings.headerTimeout;
  options.maxConnections = settings.maxConnections;
  options.maxConnectionsPerAddress = settings.maxConnectionsPerAddress;
  options.realm = settings.realm;
  if (settings.tlsCertificate.empty() != settings.tlsPrivateKey.empty())
    return fail("HTTPS needs both tls_certificate and tls_private_key");
  options.tlsCertificate = settings.tlsCertificate;
  options.tlsPrivateKey = settings.tlsPrivateKey;
  options.httpsAddress = settings.httpsAddress;
  options.httpsPort = settings.httpsPort;
  if (authenticator && !isLoopback(settings.address)) {
    options.refusePlainCredentials = !settings.allowPlainHttpCredentials;
    if (options.refusePlainCredentials)
      log.write(LogLevel::Info, "plain HTTP on " + settings.address +
                                    " refuses requests, so that no password travels in the clear"
                                    " (allow_plain_http_credentials is false)");
    else
      log.write(LogLevel::Warn, "plain HTTP on " + settings.address +
                                    " accepts passwords in the clear (allow_plain_http_credentials is true)");
  }

  // Children the module starts (its job runs) must not inherit a pipe
  // end, hence O_CLOEXEC.
  if (pipe2(g_stopPipe, O_CLOEXEC) != 0) return fail(std::string("pipe: ") + std::strerror(errno));
  struct sigaction sa {};
  sa.sa_handler = onStopSignal;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);

  ZARN::Host::Broker broker({settings.moduleDirectory});
  // What providers log through the broker (CMPI_SEV_* levels).
  broker.setLogHandler([&log](int severity, const std::string& id, const std::string& text) {
    const LogLevel level = severity == CMPI_SEV_ERROR     ? LogLevel::Error
                           : severity == CMPI_SEV_WARNING ? LogLevel::Warn
                           : severity == CMPI_SEV_INFO    ? LogLevel::Info
                                                          : LogLevel::Debug;
    log.write(level, "provider " + HostLog::printable(id) + ": " + HostLog::printable(text));
  });
  CimOperations operations(broker, classes, registrations);

  // Indications: the job module's administrators see every subscription and
  // every job's events, as they see every job.
  const StackSetting jobAdmins(stackSettingsFile(root), "job_admins", "root");
  SubscriberRights subscriberRights([&jobAdmins] { return jobAdmins.value(); });
  ListenerDeliveryOptions deliveryOptions;
  deliveryOptions.queueLimit = settings.indicationQueueLimit;
  deliveryOptions.client.caFile = settings.indicationCaFile;
  ListenerDelivery delivery(log, deliveryOptions);
  IndicationRouter router(classes, subscriberRights, delivery);
  SubscriptionStore subscriptionStore(settings.subscriptionDirectory, classes);
  BrokerFilterActivation activation(broker);
  InteropSubscriptions::Parts parts;
  parts.classes = &classes;
  parts.store = &subscriptionStore;
  parts.activation = &activation;
  parts.rights = &subscriberRights;
  parts.delivery = &delivery;
  parts.router = &router;
  parts.systemName = operations.interop().systemName();
  for (const std::string& ns : operations.interop().namespaces()) {
    if (ns != InteropNamespace::kName) parts.sourceNameSpaces.push_back(ns);
  }
  parts.log = [&log](const std::string& text) { log.write(LogLevel::Warn, text); };
  InteropSubscriptions subscriptions(std::move(parts));
  operations.setSubscriptions(&subscriptions);
  broker.setIndicationSink(router.sink());

  CimServer server(options, operations, credentials, log);
  // Listen first: a port in use ends the host before any module starts work.
  if (!server.bind(&error)) return fail(error);
  for (const ZARN::Host::ProviderRegistration& r : registrations) {
    const ZARN::Host::CimStatus st = broker.registerProvider(r);
    if (!st.ok()) return fail("provider " + r.providerName + " for " + r.className + ": " + st.message);
    log.write(LogLevel::Debug, "registered " + r.providerName + " for " + r.className);
  }
  // With the providers in place, the stored subscriptions' filters can be
  // activated.
  subscriptions.load();

  std::thread stopper([&server] {
    char byte;
    while (read(g_stopPipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    server.stop();
  });
  std::cout << "zarn-cimd: serving http://" << settings.address << ":" << server.port()
            << "/cimom (root " << root << ", authentication " << authModeName(settings.authentication)
            << ")" << std::endl;
  if (server.httpsPort() > 0)
    std::cout << "zarn-cimd: serving https://" << settings.httpsAddress << ":" << server.httpsPort() << "/cimom"
              << std::endl;
  // The socket listens already, so clients systemd lets in after this are
  // queued, not refused (Type=notify; nothing happens outside systemd).
  sd_notify(0, "READY=1");
  const bool served = server.run();
  sd_notify(0, "STOPPING=1");
  onStopSignal(0);  // ends the stopper when serving ended by itself
  stopper.join();
  log.write(LogLevel::Info, "stopping");
  broker.shutdown();
  // No provider delivers any more: what is still queued is dropped (and
  // counted in the log) as the delivery ends.
  broker.setIndicationSink(nullptr);
  // Only our own output: flushing every stream would wait for the lock of a
  // job run's pipe, held while the run reads from a tool that may take minutes.
  std::cout.flush();
  std::fflush(stdout);
  std::fflush(stderr);
  // A module's own threads (the scheduler's) may still run its code; the
  // process ends here without running static destructors under them.
  _exit(served ? 0 : 1);
}
