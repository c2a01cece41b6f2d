// The desktop's connection to the server over TLS next to plain HTTP: the same server program on
// the same plant, once with a certificate and once without. A call on a kept connection shows
// what TLS adds to every call; a connection opened for one check (connect, handshake, GET
// /health) shows what the handshake costs, paid once per connection thanks to keep-alive.
// Usage: bench_tls [--calls N]
#include <benchkit.h>
#include <testcerts.h>

#include <inhouse/net/netconnection.h>

#include <zrt/appserver/schema.h>
#include <zrt/common/datetime.h>
#include <zrt/common/jsonrpc.h>

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>

using namespace zrt::bench;

namespace {

struct Side {
  const char *name;
  std::unique_ptr<TNetConnection> connection;
  std::vector<double> small, period, opens;
};

std::unique_ptr<TNetConnection> connect(unsigned short port, bool tls, const QString &caFile)
{
  auto c = std::make_unique<TNetConnection>();
  c->Host = QStringLiteral("127.0.0.1");
  c->Port = port;
  c->ServerName = QString::fromLatin1(zrt::rpc::kServerName.data(), int(zrt::rpc::kServerName.size()));
  c->Tls = tls;
  c->TlsCaFile = caFile;
  c->Open();
  return c;
}

double ms(std::function<void()> f)
{
  const auto t0 = Clock::now();
  f();
  return msSince(t0);
}

} // namespace

int main(int argc, char **argv)
{
  QCoreApplication app(argc, argv);
  int calls = 2000;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string_view(argv[i]) == "--calls")
      calls = std::max(10, std::atoi(argv[i + 1]));
  std::printf("%s\n", machineLine().c_str());

  QTemporaryDir dir;
  const QString url = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("plant.db"));
  zrt::appserver::DemoOptions demo; // the demo plant of scripts/run.sh
  zrt::appserver::fillDemo(url, demo);
  const auto ca = testcerts::authority("bench_tls CA");
  const auto leaf = testcerts::server(ca);
  const QString caFile = testcerts::write(dir.path(), QStringLiteral("ca.pem"), ca.cert);
  ServerProcess plainServer(url, 2);
  ServerProcess tlsServer(url, 2,
                          {QStringLiteral("--tls-cert"), testcerts::write(dir.path(), QStringLiteral("server.pem"), leaf.cert),
                           QStringLiteral("--tls-key"), testcerts::write(dir.path(), QStringLiteral("server.key"), leaf.key)});
  if (!plainServer.started() || !tlsServer.started()) {
    std::fprintf(stderr, "the servers did not start\n");
    return 1;
  }

  Side sides[2] = {{"plain HTTP", connect(plainServer.port(), false, caFile), {}, {}, {}},
                   {"TLS", connect(tlsServer.port(), true, caFile), {}, {}, {}}};
  const double today = zrt::toDateTime(QDate::currentDate());
  const TServerParams period = {QStringLiteral("INJ01"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("2"),
                                today - 15, today + 16};
  std::size_t rows = 0;
  // Rounds alternate the two sides, so a drift of the machine weighs on both alike.
  const int rounds = 10, perRound = std::max(1, calls / rounds);
  for (int warm = 0; warm < 2; ++warm)
    for (int round = 0; round < rounds; ++round)
      for (Side &side : sides) {
        TNetConnection &c = *side.connection;
        for (int i = 0; i < perRound; ++i) {
          const double a = ms([&] { c.AppServer().Call(QStringLiteral("GetHoraServidor")); });
          TPacketAnswer answer;
          const double b = ms([&] { answer = c.AppServer().CallData(QStringLiteral("GetReservados"), period); });
          rows = answer.ok ? answer.table.rows.size() : 0;
          if (warm) {
            side.small.push_back(a);
            side.period.push_back(b);
          }
        }
        for (int i = 0; i < perRound / 10 + 1; ++i) {
          const double o = ms([&] {
            c.Close();
            c.Open();
          });
          if (warm)
            side.opens.push_back(o);
        }
      }

  std::printf("calls on a kept connection, %d each; GetReservados of INJ01 over 31 days (%zu rows)\n", calls, rows);
  std::printf("%-12s %22s %22s %26s\n", "", "GetHoraServidor p50/p90", "GetReservados p50/p90", "open (connect+check) p50/p90");
  for (const Side &s : sides)
    std::printf("%-12s %12.3f/%.3f ms %12.3f/%.3f ms %16.3f/%.3f ms\n", s.name, percentile(s.small, 0.5),
                percentile(s.small, 0.9), percentile(s.period, 0.5), percentile(s.period, 0.9), percentile(s.opens, 0.5),
                percentile(s.opens, 0.9));
  auto ratio = [&](const std::vector<double> Side::*v) {
    return percentile(sides[1].*v, 0.5) / percentile(sides[0].*v, 0.5);
  };
  std::printf("TLS / plain (p50): GetHoraServidor %.2fx, GetReservados %.2fx; handshake ~%.3f ms (open TLS - open plain)\n",
              ratio(&Side::small), ratio(&Side::period), percentile(sides[1].opens, 0.5) - percentile(sides[0].opens, 0.5));
  return 0;
}
