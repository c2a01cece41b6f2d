// Host configuration: defaults, INI, command line (which wins), bad input; the data module
// dtmDBGeral over a real SQLite file.
#include "zrt/host/datamodule.h"
#include "zrt/host/options.h"

#include <inhouse/services/brivon.h>
#include <inhouse/sql/databaseconnection.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <tuple>

using zrt::host::ParseResult;

namespace {

// Writes the INI lines into dir/zrt-host.ini (nothing when empty).
void writeIni(const QTemporaryDir &dir, const QStringList &lines)
{
  if (lines.isEmpty())
    return;
  QFile f(dir.filePath(zrt::host::iniFileName()));
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
}

QStringList argsFor(const QTemporaryDir &dir, const QStringList &extra)
{
  return QStringList{QStringLiteral("zrt-host"), QStringLiteral("--config-dir"), dir.path()} + extra;
}

} // namespace

class TestHostConfig : public QObject {
  Q_OBJECT

  QTemporaryDir m_files;
  QString m_ca; // PEM in form: the host checks no more
  QString m_otherCa;
  QString m_notPem;

private slots:
  void initTestCase()
  {
    for (auto [path, name, text] : {std::tuple{&m_ca, "planta-ca.pem", "-----BEGIN CERTIFICATE-----\nAAAA\n"},
                                    std::tuple{&m_otherCa, "outra-ca.pem", "-----BEGIN CERTIFICATE-----\nBBBB\n"},
                                    std::tuple{&m_notPem, "ca.der", "\x30\x82\x01\x0a"}}) {
      *path = m_files.filePath(QString::fromLatin1(name));
      QFile f(*path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(text);
    }
  }

  void precedence_data()
  {
    QTest::addColumn<QStringList>("ini");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("db");
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("operatorCode");
    QTest::addColumn<QString>("personal"); // "3=S;5=X"
    QTest::addColumn<bool>("openSheet");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("tlsCaFile");

    const QString demo = QStringLiteral("sqlite:") + zrt::host::defaultDataDir() + QStringLiteral("/demo.db");
    const QStringList plantIni = {QStringLiteral("[Banco]"),      QStringLiteral("URL=postgresql://zrt@db.fabrica:5433/producao"),
                                  QStringLiteral("[Servidor]"),   QStringLiteral("Endereco=10.0.0.5"),
                                  QStringLiteral("Porta=9000"),   QStringLiteral("[Usuario]"),
                                  QStringLiteral("Operador=ANA"), QStringLiteral("[Pessoal]"),
                                  QStringLiteral("3=S"),          QStringLiteral("5=X"),
                                  QStringLiteral("[Inicio]"),     QStringLiteral("AbrirPlanilha=true")};
    // The same plant over TLS (the authority named turns it on) and with TLS written out.
    QStringList tlsIni = plantIni;
    tlsIni.insert(5, QStringLiteral("ArquivoCA=") + m_ca);
    QStringList tlsOffIni = tlsIni;
    tlsOffIni.insert(6, QStringLiteral("TLS=false"));
    QStringList tlsOnIni = plantIni;
    tlsOnIni.insert(5, QStringLiteral("TLS=True"));

    QTest::newRow("defaults") << QStringList() << QStringList{QStringLiteral("--operator"), QStringLiteral("JOSE")} << demo
                              << QStringLiteral("127.0.0.1") << 8080 << QStringLiteral("JOSE") << QString() << false << false
                              << QString();
    QTest::newRow("INI over defaults") << plantIni << QStringList() << QStringLiteral("postgresql://zrt@db.fabrica:5433/producao")
                                       << QStringLiteral("10.0.0.5") << 9000 << QStringLiteral("ANA") << QStringLiteral("3=S;5=X")
                                       << true << false << QString();
    QTest::newRow("command line over INI") << plantIni
                                           << QStringList{QStringLiteral("--db"),       QStringLiteral("sqlite:/tmp/x.db"),
                                                          QStringLiteral("--server"),   QStringLiteral("app.fabrica"),
                                                          QStringLiteral("--port"),     QStringLiteral("8300"),
                                                          QStringLiteral("--operator"), QStringLiteral("BIA"),
                                                          QStringLiteral("--personal"), QStringLiteral("3=N"),
                                                          QStringLiteral("--personal"), QStringLiteral("7=")}
                                           << QStringLiteral("sqlite:/tmp/x.db") << QStringLiteral("app.fabrica") << 8300
                                           << QStringLiteral("BIA") << QStringLiteral("3=N;5=X;7=") << true << false << QString();
    QTest::newRow("only what the command line names changes")
        << plantIni << QStringList{QStringLiteral("--port"), QStringLiteral("8400")}
        << QStringLiteral("postgresql://zrt@db.fabrica:5433/producao") << QStringLiteral("10.0.0.5") << 8400
        << QStringLiteral("ANA") << QStringLiteral("3=S;5=X") << true << false << QString();
    QTest::newRow("--open-sheet") << QStringList()
                                  << QStringList{QStringLiteral("--open-sheet"), QStringLiteral("--operator"),
                                                 QStringLiteral("X")}
                                  << demo << QStringLiteral("127.0.0.1") << 8080 << QStringLiteral("X") << QString() << true
                                  << false << QString();
    const QString plantDb = QStringLiteral("postgresql://zrt@db.fabrica:5433/producao");
    QTest::newRow("INI authority turns TLS on") << tlsIni << QStringList() << plantDb << QStringLiteral("10.0.0.5") << 9000
                                                << QStringLiteral("ANA") << QStringLiteral("3=S;5=X") << true << true << m_ca;
    QTest::newRow("INI TLS=false wins over its authority")
        << tlsOffIni << QStringList() << plantDb << QStringLiteral("10.0.0.5") << 9000 << QStringLiteral("ANA")
        << QStringLiteral("3=S;5=X") << true << false << m_ca;
    QTest::newRow("INI TLS, the system's authorities")
        << tlsOnIni << QStringList() << plantDb << QStringLiteral("10.0.0.5") << 9000 << QStringLiteral("ANA")
        << QStringLiteral("3=S;5=X") << true << true << QString();
    QTest::newRow("--tls-ca over INI TLS=false")
        << tlsOffIni << QStringList{QStringLiteral("--tls-ca"), m_otherCa} << plantDb << QStringLiteral("10.0.0.5") << 9000
        << QStringLiteral("ANA") << QStringLiteral("3=S;5=X") << true << true << m_otherCa;
    QTest::newRow("--tls") << QStringList()
                           << QStringList{QStringLiteral("--tls"), QStringLiteral("--operator"), QStringLiteral("X")} << demo
                           << QStringLiteral("127.0.0.1") << 8080 << QStringLiteral("X") << QString() << false << true
                           << QString();
  }
  void precedence()
  {
    QFETCH(QStringList, ini);
    QFETCH(QStringList, args);
    QTemporaryDir dir;
    writeIni(dir, ini);
    const ParseResult r = zrt::host::parseOptions(argsFor(dir, args));
    QCOMPARE(r.status, ParseResult::Status::Ok);
    QTEST(r.options.dbUrl, "db");
    QTEST(r.options.server, "server");
    QTEST(r.options.port, "port");
    QTEST(r.options.operatorCode, "operatorCode");
    QStringList personal;
    for (auto it = r.options.personal.cbegin(); it != r.options.personal.cend(); ++it)
      personal.append(QStringLiteral("%1=%2").arg(it.key()).arg(it.value()));
    QTEST(personal.join(QLatin1Char(';')), "personal");
    QTEST(r.options.openSheet, "openSheet");
    QTEST(r.options.tls, "tls");
    QTEST(r.options.tlsCaFile, "tlsCaFile");
    QCOMPARE(r.options.configDir, QDir(dir.path()).absolutePath());
  }

  void badInput_data()
  {
    QTest::addColumn<QStringList>("ini");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("port out of range") << QStringList() << QStringList{QStringLiteral("--port"), QStringLiteral("70000")}
                                       << QStringLiteral("Porta inválida: \"70000\".");
    QTest::newRow("port not a number") << QStringList() << QStringList{QStringLiteral("--port"), QStringLiteral("80a")}
                                       << QStringLiteral("Porta inválida: \"80a\".");
    QTest::newRow("port in INI") << QStringList{QStringLiteral("[Servidor]"), QStringLiteral("Porta=0")} << QStringList()
                                 << QStringLiteral("Porta inválida em");
    QTest::newRow("personal without number") << QStringList() << QStringList{QStringLiteral("--personal"), QStringLiteral("S")}
                                             << QStringLiteral("Configuração pessoal inválida: \"S\".");
    QTest::newRow("personal key in INI") << QStringList{QStringLiteral("[Pessoal]"), QStringLiteral("tres=S")} << QStringList()
                                         << QStringLiteral("Configuração pessoal inválida em");
    QTest::newRow("missing token file") << QStringList()
                                        << QStringList{QStringLiteral("--token-file"), QStringLiteral("/nonexistent/token")}
                                        << QStringLiteral("Não foi possível ler o arquivo de token /nonexistent/token");
    QTest::newRow("TLS in INI neither true nor false")
        << QStringList{QStringLiteral("[Servidor]"), QStringLiteral("TLS=sim")} << QStringList()
        << QStringLiteral("/zrt-host.ini: \"sim\" (use true ou false).");
    QTest::newRow("missing authority file") << QStringList()
                                            << QStringList{QStringLiteral("--tls-ca"), QStringLiteral("/nonexistent/ca.pem")}
                                            << QStringLiteral(
                                                   "Não foi possível ler o arquivo da autoridade TLS /nonexistent/ca.pem");
    QTest::newRow("missing authority file in INI")
        << QStringList{QStringLiteral("[Servidor]"), QStringLiteral("ArquivoCA=/nonexistent/ca.pem")} << QStringList()
        << QStringLiteral("Não foi possível ler o arquivo da autoridade TLS /nonexistent/ca.pem");
    QTest::newRow("authority file not PEM")
        << QStringList() << QStringList{QStringLiteral("--tls-ca"), m_notPem}
        << QStringLiteral("O arquivo da autoridade TLS %1 não contém um certificado em PEM.").arg(m_notPem);
    QTest::newRow("empty server") << QStringList() << QStringList{QStringLiteral("--server"), QStringLiteral(" ")}
                                  << QStringLiteral("Endereço do servidor de aplicação vazio.");
    QTest::newRow("unknown option") << QStringList() << QStringList{QStringLiteral("--porta"), QStringLiteral("1")}
                                    << QStringLiteral("porta");
  }
  void badInput()
  {
    QFETCH(QStringList, ini);
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QTemporaryDir dir;
    writeIni(dir, ini);
    const ParseResult r = zrt::host::parseOptions(argsFor(dir, args));
    QCOMPARE(r.status, ParseResult::Status::Error);
    QVERIFY2(r.message.contains(message), qPrintable(r.message));
  }

  void tokenFileIsReadAndTrimmed()
  {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("token"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("  s3gr3d0\n");
    f.close();
    ParseResult r = zrt::host::parseOptions(argsFor(dir, {QStringLiteral("--token-file"), path}));
    QCOMPARE(r.status, ParseResult::Status::Ok);
    QCOMPARE(r.options.token, QStringLiteral("s3gr3d0"));

    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("\n");
    f.close();
    r = zrt::host::parseOptions(argsFor(dir, {QStringLiteral("--token-file"), path}));
    QCOMPARE(r.status, ParseResult::Status::Error);
  }

  void helpDoesNotExit()
  {
    const ParseResult r = zrt::host::parseOptions({QStringLiteral("zrt-host"), QStringLiteral("--help")});
    QCOMPARE(r.status, ParseResult::Status::Help);
    QVERIFY(r.message.contains(QStringLiteral("--open-sheet")));
    QVERIFY(r.message.contains(QStringLiteral("--personal")));
  }

  void settingsReachTheLibrary()
  {
    QTemporaryDir dir;
    const QString configDir = dir.filePath(QStringLiteral("usuario/config"));
    const ParseResult r = zrt::host::parseOptions(
        {QStringLiteral("zrt-host"), QStringLiteral("--config-dir"), configDir, QStringLiteral("--server"),
         QStringLiteral("10.1.2.3"), QStringLiteral("--port"), QStringLiteral("8555"), QStringLiteral("--operator"),
         QStringLiteral("OPER1"), QStringLiteral("--personal"), QStringLiteral("3=S"), QStringLiteral("--tls-ca"), m_ca});
    QCOMPARE(r.status, ParseResult::Status::Ok);
    zrt::host::applyOptions(r.options);
    QVERIFY(QDir(configDir).exists());
    QCOMPARE(Brivon::WebURL(), QStringLiteral("10.1.2.3"));
    QCOMPARE(Brivon::WebPort(), 8555);
    QCOMPARE(Brivon::Operador(), QStringLiteral("OPER1"));
    QCOMPARE(Brivon::ConfigUsrDir(), QDir(configDir).absolutePath() + QLatin1Char('/'));
    QCOMPARE(Brivon::GetPersonal(3), QStringLiteral("S"));
    QCOMPARE(Brivon::GetPersonal(4), QString());
    QVERIFY(Brivon::Tls());
    QCOMPARE(Brivon::TlsCaFile(), m_ca);
  }

  void displayUrlHidesThePassword()
  {
    QCOMPARE(zrt::host::displayDbUrl(QStringLiteral("postgresql://zrt:segredo@db:5432/producao")),
             QStringLiteral("postgresql://zrt@db:5432/producao"));
    QCOMPARE(zrt::host::displayDbUrl(QStringLiteral("sqlite:/var/zrt/demo.db")), QStringLiteral("sqlite:/var/zrt/demo.db"));
  }

  void dataModuleOverOneConnection()
  {
    QTemporaryDir dir;
    const QString url = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("plant.db"));
    {
      zrt::host::DataModule dtm(url);
      QCOMPARE(FindDataModule(QStringLiteral("dtmDBGeral")), &dtm);
      for (const char *name : {"adcGeral", "dtbGeral", "ibtGeral"}) {
        TDatabaseConnection *c = FindConnection(QStringLiteral("dtmDBGeral"), QString::fromLatin1(name));
        QVERIFY2(c, name);
        QCOMPARE(c->ConnectionName(), dtm.connectionName());
        QVERIFY(c->Database().isOpen());
        QCOMPARE(c->Kind(), TDatabaseKind::Generic);
      }
      // One connection: what one component writes, the others read.
      QSqlQuery q(FindConnection(QStringLiteral("dtmDBGeral"), QStringLiteral("adcGeral"))->Database());
      QVERIFY(q.exec(QStringLiteral("CREATE TABLE GRUPOEQUIPA (CDGRUPOEQUIPA varchar(10) primary key)")));
      QVERIFY(q.exec(QStringLiteral("INSERT INTO GRUPOEQUIPA VALUES ('PRENSAS')")));
      QSqlQuery r(FindConnection(QStringLiteral("dtmDBGeral"), QStringLiteral("ibtGeral"))->Database());
      QVERIFY(r.exec(QStringLiteral("SELECT CDGRUPOEQUIPA FROM GRUPOEQUIPA")) && r.next());
      QCOMPARE(r.value(0).toString(), QStringLiteral("PRENSAS"));
    }
    QCOMPARE(FindDataModule(QStringLiteral("dtmDBGeral")), nullptr);
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("dtmDBGeral")));
    // A second data module after the first one is gone reuses the name without complaint.
    zrt::host::DataModule again(url);
    QCOMPARE(FindDataModule(QStringLiteral("dtmDBGeral")), &again);
  }

  void dataModuleRefusesABadUrl_data()
  {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown kind") << QStringLiteral("mysql://x/y") << QStringLiteral("Endereço de banco de dados inválido");
    QTest::newRow("unreachable folder") << QStringLiteral("sqlite:/nonexistent/dir/plant.db")
                                        << QStringLiteral("Não foi possível abrir o banco de dados");
  }
  void dataModuleRefusesABadUrl()
  {
    QFETCH(QString, url);
    QFETCH(QString, message);
    try {
      zrt::host::DataModule dtm(url);
      QFAIL("opened a database that cannot be");
    } catch (const std::runtime_error &e) {
      QVERIFY2(QString::fromUtf8(e.what()).contains(message), e.what());
    }
    QCOMPARE(FindDataModule(QStringLiteral("dtmDBGeral")), nullptr);
  }
};

QTEST_GUILESS_MAIN(TestHostConfig)
#include "tst_host_config.moc"
