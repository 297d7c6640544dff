// Requests per second through the CIM-XML host with 8 clients at once, each
// on its own keep-alive connection to 127.0.0.1:
//
//   Host/Enumerate        EnumerateInstances of ZARN_SchedulerService:
//                         goal at least 0.8 times Floor/Http's
//                         items_per_second; median_ms and p99_ms per request.
//                         Also with one client beside Floor/Http with one:
//                         the host's own cost per request, without clients
//                         competing for the processors
//   Host/StaticMethod     DeleteSessionToken (static; a token that does
//                         not exist, so nothing grows between iterations)
//   Host/StaticMethod/PasswordFile   the same with Basic authentication
//                         checked against the password file (crypt SHA-512)
//                         on every request
//   Host/StaticMethod/PasswordFile/Cached   the same through the credential
//                         cache behind the session-token check, as zarn-cimd
//                         runs by default: goal at most 1.3 times
//                         Host/StaticMethod's time per request
//   Host/StaticMethod/PasswordFile/Cached/Tokens  the same with half of the
//                         clients logging in with a live session token (its
//                         file looked at on every request): the same goal
//   Host/Enumerate/Crowded  Host/Enumerate while 200 connections dribble
//                         their headers a byte at a time and 200 idle
//                         keep-alive connections stay open: goals p99_ms at
//                         most 50 and items_per_second at least 0.8 times
//                         Host/Enumerate's
//   Host/StaticMethod/KeepAlive32  32 keep-alive clients on 16 workers:
//                         goal p99_ms at most 5 times median_ms
//
// and beside them, the floors they are compared with:
//
//   Floor/Broker/*        the same requests straight through the in-house
//                         broker: the provider's own cost, no HTTP or XML
//   Floor/Operations/Enumerate  the request's text read and answered
//                         (XML in, broker, XML out), without HTTP
//   Floor/Http            a bare HTTP server answering the same request
//                         body with a fixed response of the same size
#include <benchmark/benchmark.h>

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "zarn/cimxml/authentication/CachingAuthenticator.h"
#include "zarn/cimxml/connections/CimServer.h"
#include "zarn/cimxml/operations/CimRequest.h"
#include "zarn/cimxml/repository/ClassRepository.h"
#include "zarn/cimxml/authentication/PasswordFile.h"
#include "zarn/cimxml/authentication/PasswordFileAuthenticator.h"
#include "zarn/cimxml/authentication/SessionTokenAuthenticator.h"
#include "zarn/cimxml/repository/RegistrationFile.h"

using namespace ZARN::CimXml;
using ZARN::Host::CallContext;
using ZARN::Host::CimObjectPath;
using ZARN::Host::CimValue;

namespace {

const int kClients = 8;

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeAll(const std::string& path, const std::string& text) {
  const std::string dir = path.substr(0, path.rfind('/'));
  std::string cmd = "mkdir -p '" + dir + "'";
  if (std::system(cmd.c_str()) != 0) std::abort();
  std::ofstream(path) << text;
}

const char kHead[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?><CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\">"
                     "<MESSAGE ID=\"1\" PROTOCOLVERSION=\"1.0\"><SIMPLEREQ>";
const char kNs[] = "<LOCALNAMESPACEPATH><NAMESPACE NAME=\"root\"/><NAMESPACE NAME=\"cimv2\"/></LOCALNAMESPACEPATH>";

const std::string kEnumerate = std::string(kHead) + "<IMETHODCALL NAME=\"EnumerateInstances\">" + kNs +
                               "<IPARAMVALUE NAME=\"ClassName\"><CLASSNAME NAME=\"ZARN_SchedulerService\"/>"
                               "</IPARAMVALUE></IMETHODCALL></SIMPLEREQ></MESSAGE></CIM>";
const std::string kStatic = std::string(kHead) + "<METHODCALL NAME=\"DeleteSessionToken\"><LOCALCLASSPATH>" + kNs +
                            "<CLASSNAME NAME=\"ZARN_Authentication\"/></LOCALCLASSPATH><PARAMVALUE NAME=\"Token\">"
                            "<VALUE>00000000-0000-0000-0000-000000000000</VALUE></PARAMVALUE></METHODCALL>"
                            "</SIMPLEREQ></MESSAGE></CIM>";

struct Exchange {
  const std::string* body;
  const char* method;
  const char* object;
};
const Exchange kEnumerateExchange{&kEnumerate, "EnumerateInstances", "root/cimv2"};
const Exchange kStaticExchange{&kStatic, "DeleteSessionToken", "root/cimv2:ZARN_Authentication"};

// A live session token of the benchmark's user.
const char kBenchToken[] = "6b1d77c0-3f4e-4a1b-9d2c-8e7f0a5b3c4d";

// Everything the benchmarks share, made once before they run.
struct World {
  ClassRepository classes;
  std::vector<ZARN::Host::ProviderRegistration> registrations;
  std::unique_ptr<ZARN::Host::Broker> broker;
  std::unique_ptr<CimOperations> operations;
  HostLog log{LogLevel::Off};
  std::unique_ptr<PasswordFileAuthenticator> passwords;
  std::unique_ptr<CachingAuthenticator> cachedPasswords;
  std::unique_ptr<SessionTokenAuthenticator> tokens;
  std::unique_ptr<CimServer> open, guarded, cached;
  httplib::Server bare;
  int barePort = 0;
  std::string enumerateResponse;
  std::vector<std::thread> threads;

  bool make() {
    const std::string root = std::getenv("ZARN_ROOT");
    const std::string data = ZARN_CORE_DATA_DIR, schema = ZARN_SCHEMA_DIR;
    writeAll(root + "/var/lib/zarn/core/service.xml", readAll(data + "/core/service.xml"));
    writeAll(root + "/var/lib/zarn/core/provider/provider.xml", readAll(data + "/core/provider/provider.xml"));
    std::string error;
    if (!classes.addMofFiles({schema + "/ZARN_Internal_Module-base.mof", schema + "/ZARN_Internal_Module.mof"}, &error) ||
        !readRegistrationFile(schema + "/ZARN_Internal_Module.reg", &registrations, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return false;
    }
    broker.reset(new ZARN::Host::Broker({ZARN_MODULE_DIR}));
    for (const auto& r : registrations) {
      if (!broker->registerProvider(r).ok()) return false;
    }
    operations.reset(new CimOperations(*broker, classes, registrations));

    std::string hash;
    if (!hashPassword("bench-password", &hash)) return false;
    writeAll(root + "/users", "bench:" + hash + "\n");
    chmod((root + "/users").c_str(), 0600);
    passwords.reset(new PasswordFileAuthenticator(root + "/users"));
    if (!passwords->load(&error)) return false;
    cachedPasswords.reset(new CachingAuthenticator(*passwords, std::chrono::seconds(60), root + "/users"));
    // bench's live session, as CreateSessionToken leaves it.
    const std::string sessions = root + "/var/lib/zarn/core/session/";
    mkdir(sessions.c_str(), 0700);
    writeAll(sessions + "bench-" + kBenchToken, "");
    tokens.reset(new SessionTokenAuthenticator(sessions, 86400, *cachedPasswords));

    ServerOptions options;
    options.port = 0;
    options.threads = 16;
    // The crowd of slow and idle connections comes from 127.0.0.1 alone.
    options.maxConnectionsPerAddress = 1000;
    open.reset(new CimServer(options, *operations, nullptr, log));
    guarded.reset(new CimServer(options, *operations, passwords.get(), log));
    cached.reset(new CimServer(options, *operations, tokens.get(), log));
    if (!open->bind(&error) || !guarded->bind(&error) || !cached->bind(&error)) return false;
    threads.emplace_back([this] { open->run(); });
    threads.emplace_back([this] { guarded->run(); });
    threads.emplace_back([this] { cached->run(); });

    // The bare server answers with a body as long as the host's answer.
    enumerateResponse = post(open->port(), kEnumerateExchange, nullptr);
    bare.new_task_queue = [] { return new httplib::ThreadPool(16); };
    bare.set_tcp_nodelay(true);
    bare.set_keep_alive_max_count(100);  // as the host's default, so both keep their connections
    bare.Post("/cimom", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(enumerateResponse, "application/xml; charset=\"utf-8\"");
    });
    barePort = bare.bind_to_any_port("127.0.0.1");
    threads.emplace_back([this] { bare.listen_after_bind(); });
    return !enumerateResponse.empty() && barePort > 0;
  }

  void end() {
    open->stop();
    guarded->stop();
    cached->stop();
    bare.stop();
    for (std::thread& t : threads) t.join();
    broker->shutdown();
  }

  static std::string post(int port, const Exchange& x, const char* authorization) {
    httplib::Client client("127.0.0.1", port);
    httplib::Headers headers{{"CIMOperation", "MethodCall"}, {"CIMMethod", x.method}, {"CIMObject", x.object}};
    if (authorization) headers.emplace("Authorization", authorization);
    auto res = client.Post("/cimom", headers, *x.body, "application/xml");
    return res && res->status == 200 ? res->body : std::string();
  }
};

World* g_world = nullptr;

void runClient(benchmark::State& state, int port, const Exchange& x, const char* authorization) {
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  httplib::Headers headers{{"CIMOperation", "MethodCall"}, {"CIMMethod", x.method}, {"CIMObject", x.object}};
  if (authorization) headers.emplace("Authorization", authorization);
  for (auto _ : state) {
    auto res = client.Post("/cimom", headers, *x.body, "application/xml");
    if (!res || res->status != 200 || res->body.find("<ERROR") != std::string::npos) {
      state.SkipWithError("request failed");
      break;
    }
    benchmark::DoNotOptimize(res->body.data());
  }
  state.SetItemsProcessed(state.iterations());
}

// Raw loopback connections that the benchmark keeps open beside the clients.
class Crowd {
 public:
  void open(int port, int dribbling, int idle) {
    m_port = port;
    for (int i = 0; i < dribbling; ++i) m_dribbling.push_back(connectTo(port));
    for (int i = 0; i < idle; ++i) m_idle.push_back(idleConnection(port));
    m_running = true;
    m_thread = std::thread([this] { dribble(); });
  }
  void close() {
    m_running = false;
    if (m_thread.joinable()) m_thread.join();
    for (int fd : m_dribbling) ::close(fd);
    for (int fd : m_idle) ::close(fd);
    m_dribbling.clear();
    m_idle.clear();
  }

 private:
  static int connectTo(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) std::abort();
    return fd;
  }
  // One whole request answered, then the connection is left open.
  static int idleConnection(int port) {
    const int fd = connectTo(port);
    const std::string request = "POST /cimom HTTP/1.1\r\nHost: b\r\nCIMOperation: MethodCall\r\n"
                                "CIMMethod: EnumerateInstances\r\nCIMObject: root/cimv2\r\n"
                                "Content-Type: application/xml\r\nContent-Length: " +
                                std::to_string(kEnumerate.size()) + "\r\n\r\n" + kEnumerate;
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) std::abort();
    char buf[65536];
    std::string answer;
    while (answer.find("</CIM>") == std::string::npos) {
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) std::abort();
      answer.append(buf, static_cast<std::size_t>(n));
    }
    return fd;
  }
  // A byte of headers to each connection every 100 ms; one the host has
  // closed (at its header deadline) is opened again.
  void dribble() {
    const std::string head = "POST /cimom HTTP/1.1\r\nHost: slow\r\nX-Slow: ";
    std::size_t at = 0;
    while (m_running) {
      for (int& fd : m_dribbling) {
        const char c = at < head.size() ? head[at] : 'x';
        if (send(fd, &c, 1, MSG_NOSIGNAL) != 1) {
          ::close(fd);
          fd = connectTo(m_port);
        }
      }
      ++at;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  int m_port = 0;
  std::vector<int> m_dribbling, m_idle;
  std::atomic<bool> m_running{false};
  std::thread m_thread;
};

Crowd g_crowd;

// Like runClient, with each request's time: the thread's median and 99th
// percentile (averaged over the threads) as counters.
void runTimedClient(benchmark::State& state, int port, const Exchange& x) {
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  httplib::Headers headers{{"CIMOperation", "MethodCall"}, {"CIMMethod", x.method}, {"CIMObject", x.object}};
  std::vector<double> ms;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto res = client.Post("/cimom", headers, *x.body, "application/xml");
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (!res || res->status != 200 || res->body.find("<ERROR") != std::string::npos) {
      state.SkipWithError("request failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = benchmark::Counter(ms[ms.size() / 2], benchmark::Counter::kAvgThreads);
  state.counters["p99_ms"] = benchmark::Counter(ms[std::min(ms.size() - 1, ms.size() * 99 / 100)],
                                                benchmark::Counter::kAvgThreads);
}

void Host_Enumerate(benchmark::State& state) { runTimedClient(state, g_world->open->port(), kEnumerateExchange); }
void Host_Enumerate_Crowded(benchmark::State& state) {
  if (state.thread_index() == 0) g_crowd.open(g_world->open->port(), 200, 200);
  runTimedClient(state, g_world->open->port(), kEnumerateExchange);
  if (state.thread_index() == 0) g_crowd.close();
}
void Host_StaticMethod_KeepAlive32(benchmark::State& state) {
  runTimedClient(state, g_world->open->port(), kStaticExchange);
}
void Host_StaticMethod(benchmark::State& state) { runClient(state, g_world->open->port(), kStaticExchange, nullptr); }
void Host_StaticMethod_PasswordFile(benchmark::State& state) {
  runClient(state, g_world->guarded->port(), kStaticExchange, "Basic YmVuY2g6YmVuY2gtcGFzc3dvcmQ=");  // bench:bench-password
}
void Host_StaticMethod_PasswordFile_Cached(benchmark::State& state) {
  runClient(state, g_world->cached->port(), kStaticExchange, "Basic YmVuY2g6YmVuY2gtcGFzc3dvcmQ=");
}
void Host_StaticMethod_PasswordFile_Cached_Tokens(benchmark::State& state) {
  // bench:kBenchToken on even clients, bench:bench-password on odd ones.
  runClient(state, g_world->cached->port(), kStaticExchange,
            state.thread_index() % 2 == 0 ? "Basic YmVuY2g6NmIxZDc3YzAtM2Y0ZS00YTFiLTlkMmMtOGU3ZjBhNWIzYzRk"
                                          : "Basic YmVuY2g6YmVuY2gtcGFzc3dvcmQ=");
}
void Floor_Http(benchmark::State& state) { runClient(state, g_world->barePort, kEnumerateExchange, nullptr); }

void Floor_Broker_Enumerate(benchmark::State& state) {
  const CimObjectPath cls("root/cimv2", "ZARN_SchedulerService");
  for (auto _ : state) benchmark::DoNotOptimize(g_world->broker->enumerateInstances(CallContext(), cls));
  state.SetItemsProcessed(state.iterations());
}

void Floor_Operations_Enumerate(benchmark::State& state) {
  CimHttpHeaders headers;
  headers.hasOperation = headers.hasMethod = headers.hasObject = true;
  headers.operation = "MethodCall";
  headers.method = kEnumerateExchange.method;
  headers.object = kEnumerateExchange.object;
  for (auto _ : state) {
    CimRequest request;
    ProtocolError error;
    OperationOutcome outcome;
    if (!parseCimRequest(headers, kEnumerate, &request, &error)) {
      state.SkipWithError("request refused");
      break;
    }
    benchmark::DoNotOptimize(g_world->operations->respond(request, CallContext(), &outcome, nullptr));
  }
  state.SetItemsProcessed(state.iterations());
}

void Floor_Broker_StaticMethod(benchmark::State& state) {
  const CimObjectPath cls("root/cimv2", "ZARN_Authentication");
  const ZARN::Host::MethodArgs args{{"Token", CimValue::string("00000000-0000-0000-0000-000000000000")}};
  for (auto _ : state)
    benchmark::DoNotOptimize(g_world->broker->invokeMethod(CallContext(), cls, "DeleteSessionToken", args));
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(Host_Enumerate)->Threads(kClients)->UseRealTime();
BENCHMARK(Host_Enumerate)->Threads(1)->UseRealTime();
BENCHMARK(Host_Enumerate_Crowded)->Threads(kClients)->UseRealTime();
BENCHMARK(Host_StaticMethod_KeepAlive32)->Threads(32)->UseRealTime();
BENCHMARK(Floor_Broker_Enumerate)->Threads(kClients)->UseRealTime();
BENCHMARK(Floor_Operations_Enumerate)->Threads(kClients)->UseRealTime();
BENCHMARK(Host_StaticMethod)->Threads(kClients)->UseRealTime();
BENCHMARK(Floor_Broker_StaticMethod)->Threads(kClients)->UseRealTime();
BENCHMARK(Host_StaticMethod_PasswordFile)->Threads(kClients)->UseRealTime();
BENCHMARK(Host_StaticMethod_PasswordFile_Cached)->Threads(kClients)->UseRealTime();
BENCHMARK(Host_StaticMethod_PasswordFile_Cached_Tokens)->Threads(kClients)->UseRealTime();
BENCHMARK(Floor_Http)->Threads(kClients)->UseRealTime();
BENCHMARK(Floor_Http)->Threads(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  World world;
  if (!world.make()) {
    std::fprintf(stderr, "bench_cimd: the host could not be set up\n");
    return 1;
  }
  g_world = &world;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  world.end();
  std::fflush(stdout);
  std::fflush(stderr);
  // The module's scheduler thread may still run its code.
  _exit(0);
}
