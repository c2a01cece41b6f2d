// zrt02600-server: init | serve. A thin shell over zrt_appserver_core.
#include "zrt/appserver/schema.h"
#include "zrt/appserver/server.h"

#include <zrt/dburl/dburl.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMap>
#include <QSettings>

#if defined(ZRT_HAVE_SYSTEMD)
#include <systemd/sd-daemon.h>
#endif

#include <boost/asio/ip/address.hpp>

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <sys/stat.h>

using namespace zrt::appserver;

Q_LOGGING_CATEGORY(lcMain, "zrt.server.main", QtInfoMsg)

namespace {

void print(FILE *to, const QString &text)
{
  std::fputs(text.toLocal8Bit().constData(), to);
  std::fflush(to);
}

int usage(FILE *to, int code)
{
  print(to, QStringLiteral("Uso: zrt02600-server COMANDO [opções]\n\n"
                           "Comandos:\n"
                           "  init    cria ou atualiza o esquema do banco (e, com --demo, uma planta de demonstração)\n"
                           "  serve   atende \"ZRT02600.rmdPlanUtilEquipProd\" por HTTP/JSON-RPC\n\n"
                           "Use \"zrt02600-server COMANDO --help\" para as opções de cada comando.\n"
                           "Banco: sqlite:CAMINHO ou postgresql://USUÁRIO[:SENHA]@SERVIDOR[:PORTA]/BANCO\n"));
  return code;
}

// The keys a --config file may hold: the options of "serve" of the same name. "init" reads the
// same file and uses only db.
const QStringList kConfigKeys = {QStringLiteral("db"),         QStringLiteral("listen"),        QStringLiteral("port"),
                                 QStringLiteral("threads"),    QStringLiteral("token-file"),    QStringLiteral("drain-seconds"),
                                 QStringLiteral("tls-cert"),   QStringLiteral("tls-key"),       QStringLiteral("anonymous")};

QCommandLineOption configOption()
{
  return {QStringLiteral("config"),
          QStringLiteral("Arquivo de configuração (INI: db, listen, port, threads, token-file, drain-seconds, tls-cert, "
                         "tls-key, anonymous); as opções da linha de comando valem mais."),
          QStringLiteral("ARQUIVO")};
}

// The values of one command: the command line wins over the --config file.
class CommandOptions {
public:
  explicit CommandOptions(const QCommandLineParser &parser) : m_parser(parser) {}

  // False, after saying why on stderr, when the file is missing, unreadable or holds a key
  // that is not an option: a misspelt key would otherwise be silently ignored.
  bool readConfig()
  {
    if (!m_parser.isSet(QStringLiteral("config")))
      return true;
    m_configPath = m_parser.value(QStringLiteral("config"));
    const QFileInfo info(m_configPath);
    if (!info.isFile() || !info.isReadable()) {
      print(stderr, QStringLiteral("Não foi possível ler o arquivo de configuração: %1\n").arg(m_configPath));
      return false;
    }
    QSettings ini(m_configPath, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
      print(stderr, QStringLiteral("Arquivo de configuração inválido: %1\n").arg(m_configPath));
      return false;
    }
    for (const QString &key : ini.allKeys()) {
      if (!kConfigKeys.contains(key)) {
        print(stderr, QStringLiteral("Chave desconhecida no arquivo de configuração %1: %2 (use %3).\n")
                          .arg(m_configPath, key, kConfigKeys.join(QStringLiteral(", "))));
        return false;
      }
      // An unquoted value with commas comes back as a list; the text is what was written.
      const QVariant v = ini.value(key);
      m_file.insert(key, v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(',')) : v.toString());
    }
    return true;
  }

  bool isSet(const QString &name) const { return m_parser.isSet(name) || m_file.contains(name); }
  QString value(const QString &name) const { return m_parser.isSet(name) ? m_parser.value(name) : m_file.value(name); }
  // How a message names where a value came from.
  // A switch: set on the command line, or "true"/"false" in the file.
  bool flag(const QString &name, bool *ok) const
  {
    *ok = true;
    if (m_parser.isSet(name) || !m_file.contains(name))
      return m_parser.isSet(name);
    const QString v = m_file.value(name).trimmed().toLower();
    *ok = v == QLatin1String("true") || v == QLatin1String("false");
    return v == QLatin1String("true");
  }
  QString origin(const QString &name) const
  {
    return m_parser.isSet(name) ? QStringLiteral("--") + name : QStringLiteral("%1 em %2").arg(name, m_configPath);
  }

private:
  const QCommandLineParser &m_parser;
  QString m_configPath;
  QMap<QString, QString> m_file;
};

bool positiveInt(const CommandOptions &p, const QString &name, int min, int max, int &out)
{
  if (!p.isSet(name))
    return true;
  bool ok = false;
  const int v = p.value(name).toInt(&ok);
  if (!ok || v < min || v > max) {
    print(stderr,
          QStringLiteral("Valor inválido para %1: %2 (de %3 a %4).\n").arg(p.origin(name), p.value(name)).arg(min).arg(max));
    return false;
  }
  out = v;
  return true;
}

// Tells systemd (Type=notify) where the service stands; nothing when not started by it.
// The token is a key: a file others may read gives it away, one others may write hands them the
// door. Checked as ssh checks private keys.
bool tokenFileIsPrivate(const QString &path)
{
#if defined(Q_OS_UNIX)
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    print(stderr, QStringLiteral("O arquivo do token %1 pode ser lido ou alterado por outros usuários além do dono "
                                 "(permissões %2); o token não é usado assim. Corrija com: chmod 600 %1 "
                                 "(e, para o serviço, chown zrt02600 %1).\n")
                      .arg(path)
                      .arg(st.st_mode & 0777, 3, 8, QLatin1Char('0')));
    return false;
  }
#else
  Q_UNUSED(path)
#endif
  return true;
}

bool isLoopback(const std::string &listen)
{
  boost::system::error_code ec;
  const auto address = boost::asio::ip::make_address(listen, ec);
  return !ec && address.is_loopback();
}

void notifySystemd(const QString &state)
{
#if defined(ZRT_HAVE_SYSTEMD)
  sd_notify(0, state.toUtf8().constData());
#else
  Q_UNUSED(state)
#endif
}

int runInit(const QStringList &args)
{
  QCommandLineParser p;
  p.setApplicationDescription(QStringLiteral("Cria ou atualiza o esquema do banco de dados (idempotente)."));
  p.addHelpOption();
  p.addOption(
      {QStringLiteral("db"), QStringLiteral("Banco de dados (sqlite:CAMINHO ou postgresql://...)."), QStringLiteral("URL")});
  p.addOption({QStringLiteral("demo"), QStringLiteral("Substitui os dados por uma planta de demonstração.")});
  p.addOption({QStringLiteral("seed"), QStringLiteral("Semente da planta de demonstração (padrão 1)."), QStringLiteral("N")});
  p.addOption({QStringLiteral("equipment"), QStringLiteral("Equipamentos da demonstração (padrão 40)."), QStringLiteral("N")});
  p.addOption({QStringLiteral("months"), QStringLiteral("Meses de reservas da demonstração (padrão 6)."), QStringLiteral("N")});
  p.addOption(configOption());
  p.process(args);
  CommandOptions o(p);
  if (!o.readConfig())
    return 2;
  if (!o.isSet(QStringLiteral("db"))) {
    print(stderr, QStringLiteral("Informe o banco de dados com --db (ou db= no arquivo de --config).\n"));
    return 2;
  }
  DemoOptions demo;
  int seed = 1;
  if (!positiveInt(o, QStringLiteral("seed"), 0, 2147483647, seed) ||
      !positiveInt(o, QStringLiteral("equipment"), 1, 100000, demo.equipment) ||
      !positiveInt(o, QStringLiteral("months"), 1, 120, demo.months))
    return 2;
  demo.seed = unsigned(seed);
  const QString url = o.value(QStringLiteral("db"));
  try {
    if (p.isSet(QStringLiteral("demo"))) {
      fillDemo(url, demo);
      print(stdout, QStringLiteral("Esquema versão %1 e planta de demonstração (%2 equipamentos, %3 meses) prontos.\n")
                        .arg(kSchemaVersion)
                        .arg(demo.equipment)
                        .arg(demo.months));
    } else {
      initSchema(url);
      print(stdout, QStringLiteral("Esquema versão %1 pronto.\n").arg(kSchemaVersion));
    }
  } catch (const std::exception &e) {
    print(stderr, QString::fromUtf8(e.what()) + QLatin1Char('\n'));
    return 1;
  }
  return 0;
}

int runServe(const QStringList &args)
{
  QCommandLineParser p;
  p.setApplicationDescription(QStringLiteral("Atende \"ZRT02600.rmdPlanUtilEquipProd\" em POST /ZRT02600.rmdPlanUtilEquipProd "
                                             "e GET /health. Para com Ctrl+C (SIGINT) ou SIGTERM."));
  p.addHelpOption();
  p.addOption(
      {QStringLiteral("db"), QStringLiteral("Banco de dados (sqlite:CAMINHO ou postgresql://...)."), QStringLiteral("URL")});
  p.addOption({QStringLiteral("listen"), QStringLiteral("Endereço de escuta (padrão 127.0.0.1)."), QStringLiteral("ADDR")});
  p.addOption({QStringLiteral("port"), QStringLiteral("Porta (padrão 8080; 0 escolhe uma livre)."), QStringLiteral("N")});
  p.addOption({QStringLiteral("threads"), QStringLiteral("Threads de atendimento (padrão 2)."), QStringLiteral("N")});
  p.addOption({QStringLiteral("token-file"), QStringLiteral("Arquivo com o token exigido em \"Authorization: Bearer\"."),
               QStringLiteral("F")});
  p.addOption({QStringLiteral("drain-seconds"),
               QStringLiteral("Ao receber SIGTERM, espera as chamadas em andamento até N segundos (padrão 10)."),
               QStringLiteral("N")});
  p.addOption({QStringLiteral("tls-cert"),
               QStringLiteral("Certificado TLS do servidor (PEM; a cadeia, se houver, depois dele). Com ele e --tls-key, "
                              "só TLS é atendido."),
               QStringLiteral("ARQUIVO")});
  p.addOption({QStringLiteral("tls-key"), QStringLiteral("Chave privada do certificado TLS (PEM, sem senha)."),
               QStringLiteral("ARQUIVO")});
  p.addOption({QStringLiteral("anonymous"),
               QStringLiteral("Atende sem token num endereço além desta máquina, de propósito (sem ele, recusado).")});
  p.addOption(configOption());
  p.process(args);
  CommandOptions o(p);
  if (!o.readConfig())
    return 2;
  if (!o.isSet(QStringLiteral("db"))) {
    print(stderr, QStringLiteral("Informe o banco de dados com --db (ou db= no arquivo de --config).\n"));
    return 2;
  }
  ServerOptions opt;
  opt.dbUrl = o.value(QStringLiteral("db"));
  opt.port = 8080;
  int port = opt.port;
  int drainSeconds = 10;
  if (!positiveInt(o, QStringLiteral("port"), 0, 65535, port) ||
      !positiveInt(o, QStringLiteral("threads"), 1, 256, opt.threads) ||
      !positiveInt(o, QStringLiteral("drain-seconds"), 0, 3600, drainSeconds))
    return 2;
  opt.port = static_cast<unsigned short>(port);
  if (o.isSet(QStringLiteral("listen")))
    opt.listen = o.value(QStringLiteral("listen")).toStdString();
  bool anonymousOk = true;
  const bool anonymous = o.flag(QStringLiteral("anonymous"), &anonymousOk);
  if (!anonymousOk) {
    print(stderr, QStringLiteral("Valor inválido para %1: %2 (true ou false).\n")
                      .arg(o.origin(QStringLiteral("anonymous")), o.value(QStringLiteral("anonymous"))));
    return 2;
  }
  opt.tlsCertFile = QFile::encodeName(o.value(QStringLiteral("tls-cert"))).toStdString();
  opt.tlsKeyFile = QFile::encodeName(o.value(QStringLiteral("tls-key"))).toStdString();
  if (o.isSet(QStringLiteral("token-file"))) {
    QFile f(o.value(QStringLiteral("token-file")));
    if (!tokenFileIsPrivate(f.fileName()))
      return 2;
    if (!f.open(QIODevice::ReadOnly)) {
      print(stderr, QStringLiteral("Não foi possível ler o arquivo do token: %1\n").arg(f.fileName()));
      return 2;
    }
    opt.token = f.readAll().trimmed().toStdString();
    if (opt.token.empty()) {
      print(stderr, QStringLiteral("O arquivo do token está vazio.\n"));
      return 2;
    }
  }
  // Beyond loopback without a token, anyone on the network could read the plant's bookings.
  if (opt.token.empty() && !isLoopback(opt.listen) && !anonymous) {
    print(stderr, QStringLiteral("O servidor não atende em %1 sem token: esse endereço é alcançável pela rede e qualquer um "
                                 "leria as reservas da planta. Informe --token-file (token-file= na configuração) ou, "
                                 "para atender sem token de propósito, --anonymous (anonymous=true).\n")
                      .arg(QString::fromStdString(opt.listen)));
    return 2;
  }
  try {
    zrt::dbKindOf(opt.dbUrl);
  } catch (const std::exception &e) {
    print(stderr, QString::fromUtf8(e.what()) + QLatin1Char('\n'));
    return 2;
  }
  // A copy that cannot serve must not start: a balancer would send it calls that all fail.
  try {
    checkSchema(opt.dbUrl);
  } catch (const std::exception &e) {
    print(stderr, QStringLiteral("O servidor de aplicação não foi iniciado: %1\n").arg(QString::fromUtf8(e.what())));
    return 1;
  }

  // SIGINT/SIGTERM are waited for here, not handled asynchronously: block them before the
  // worker threads start so that only sigwait sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  Server server(opt);
  try {
    server.start();
  } catch (const std::exception &e) {
    print(stderr, QString::fromUtf8(e.what()) + QLatin1Char('\n'));
    return 1;
  }
  const QString host = QString::fromStdString(opt.listen).contains(QLatin1Char(':'))
                           ? QStringLiteral("[%1]").arg(QString::fromStdString(opt.listen))
                           : QString::fromStdString(opt.listen);
  const QString listening = QStringLiteral("Servidor de aplicação em %1://%2:%3/ZRT02600.rmdPlanUtilEquipProd (%4 threads%5)")
                                .arg(opt.tlsCertFile.empty() ? QStringLiteral("http") : QStringLiteral("https"), host)
                                .arg(server.port())
                                .arg(opt.threads)
                                .arg(opt.token.empty() ? QString() : QStringLiteral(", token exigido"));
  qCInfo(lcMain).noquote() << listening;
  if (opt.token.empty() && !isLoopback(opt.listen))
    qCWarning(lcMain, "Atendendo sem token em %s (--anonymous): qualquer um que alcance este endereço lê as reservas.",
              opt.listen.c_str());
  else if (!opt.token.empty() && opt.tlsCertFile.empty() && !isLoopback(opt.listen))
    qCWarning(lcMain, "Token exigido sem TLS em %s: o token e as reservas passam pela rede sem criptografia "
                      "(use --tls-cert e --tls-key, ou TLS num balanceador à frente).",
              opt.listen.c_str());
  // The address is also the command's answer on stdout: whoever asked for --port 0 reads the port
  // there. Under systemd both streams go to the journal, which has the line above already.
  if (qEnvironmentVariableIsEmpty("NOTIFY_SOCKET"))
    print(stdout, listening + QLatin1Char('\n'));
  notifySystemd(QStringLiteral("READY=1\nSTATUS=") + listening);
  int sig = 0;
  sigwait(&stopSignals, &sig);
  // A rolling restart behind a balancer loses no call: the calls in flight are answered first.
  notifySystemd(QStringLiteral("STOPPING=1\nSTATUS=Encerrando: terminando as chamadas em andamento"));
  qCInfo(lcMain, "Encerrando (sinal %d): terminando as chamadas em andamento...", sig);
  if (!server.drain(std::chrono::milliseconds(drainSeconds * 1000))) {
    qCWarning(lcMain, "Servidor encerrado sem esperar chamadas que passaram de %d s.", drainSeconds);
    return 1;
  }
  qCInfo(lcMain, "Servidor encerrado.");
  return 0;
}

} // namespace

int main(int argc, char **argv)
{
  zrt::appserver::installLogFormat();
  // Before anything opens a database: the library's settings only take while it is unused.
  zrt::appserver::tuneSqliteForServer();
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("zrt02600-server"));
  QStringList args = QCoreApplication::arguments();
  if (args.size() < 2)
    return usage(stderr, 2);
  const QString command = args.at(1);
  args.removeAt(1);
  args[0] = args[0] + QLatin1Char(' ') + command;
  if (command == QLatin1String("init"))
    return runInit(args);
  if (command == QLatin1String("serve"))
    return runServe(args);
  if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help"))
    return usage(stdout, 0);
  print(stderr, QStringLiteral("Comando desconhecido: %1\n\n").arg(command));
  return usage(stderr, 2);
}
