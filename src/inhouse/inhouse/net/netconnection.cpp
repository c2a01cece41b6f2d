#include <inhouse/net/netconnection.h>

#include <zrt/common/jsonrpc.h>

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDate>
#include <QEventLoop>
#include <QFile>
#include <QLocale>
#include <QPointer>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

std::function<void(const QString &, const std::string &)> TNetConnection::OnCall;

namespace {

// What the certificate check first stumbled on, seen from inside it: once the handshake has
// failed, the session no longer holds the certificate whose dates the user needs to hear.
struct VerifyFailure {
  long error = X509_V_OK;
  int depth = 0; // 0: the server's own certificate; above: an authority of its chain
  QDate date;    // when the failing certificate ends (expired) or starts (not yet valid)
};

} // namespace

// The connection and its buffer live across calls (keep-alive); only the worker thread of the
// call in progress touches them, one call at a time.
struct TNetConnection::Transport {
  asio::io_context ioc;
  // At most one of the two is open.
  std::optional<beast::tcp_stream> plain;
  std::optional<TlsStream> tls;
  beast::flat_buffer buffer;
  // Made on the first TLS call and kept while the authorities stay the same: loading them costs
  // more than a call. A TLS stream refers to it, so it is only replaced with no stream open.
  std::unique_ptr<ssl::context> tlsContext;
  QString tlsContextCa;
  VerifyFailure verifyFailure;

  beast::tcp_stream *lowest() { return tls ? &beast::get_lowest_layer(*tls) : plain ? &*plain : nullptr; }
  // Closes a keep-alive connection for good; the next call opens a new one. No TLS close_notify:
  // every answer carries its own length, so a cut never passes for its end.
  void drop();
  QString makeTlsContext(const QString &caFile);
  // Opens a fresh connection, TLS handshake included; an empty text when it is up.
  QString open(const Exchange &ex, const QString &where, const QString &timedOut, std::chrono::steady_clock::time_point deadline);
  QString tlsRefusal(const Exchange &ex, const QString &where, const beast::error_code &ec);
  // Sends the exchange's request and fills in its outcome; runs on the worker thread.
  void perform(Exchange &ex);
};

// One HTTP request and what came of it.
struct TNetConnection::Exchange {
  std::string host, port, target, body, token;
  bool tls = false;
  QString caFile;
  http::verb verb = http::verb::post;
  std::chrono::milliseconds timeout{30000};
  std::uint64_t maxResponse = 0;
  // outcome
  bool transportOk = false;
  unsigned status = 0;
  std::string response;
  QString error; // Portuguese, when !transportOk
};

namespace {

constexpr std::size_t kReadRoom = 256 * 1024;

nlohmann::json toJson(const TServerParams &params)
{
  nlohmann::json array = nlohmann::json::array();
  for (const TServerValue &value : params)
    std::visit(
        [&array](const auto &v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, QString>)
            array.push_back(v.toStdString());
          else
            array.push_back(v);
        },
        value);
  return array;
}

// Runs one asynchronous operation to completion on this thread; the stream's deadline bounds it.
template <class Start>
beast::error_code runOp(asio::io_context &ioc, Start start)
{
  beast::error_code result = asio::error::would_block;
  start([&result](beast::error_code ec, auto &&...) { result = ec; });
  ioc.restart();
  ioc.run();
  return result;
}

bool brokenKeepAlive(const beast::error_code &ec)
{
  // Under TLS a server closing an idle connection shows as a record layer cut short.
  const bool tlsCut =
      ec == ssl::error::stream_truncated ||
      (ec.category() == asio::error::get_ssl_category() &&
       ERR_GET_REASON(static_cast<unsigned long>(static_cast<unsigned>(ec.value()))) == SSL_R_UNEXPECTED_EOF_WHILE_READING);
  return tlsCut || ec == http::error::end_of_stream || ec == asio::error::eof || ec == asio::error::connection_reset ||
         ec == asio::error::broken_pipe || ec == http::error::partial_message || ec == asio::error::connection_aborted;
}

bool isLoopback(const asio::ip::address &address)
{
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).is_loopback();
  return address.is_loopback();
}

QString tokenInClear(const QString &where)
{
  return QStringLiteral("O token de acesso não é enviado sem criptografia a %1, fora desta máquina: ative o TLS (--tls, ou "
                        "TLS=true em [Servidor]).")
      .arg(where);
}

QDate dateOf(const ASN1_TIME *time)
{
  struct tm tm {};
  if (!time || ASN1_TIME_to_tm(time, &tm) != 1)
    return {};
  return QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

} // namespace

void TNetConnection::Transport::drop()
{
  if (beast::tcp_stream *low = lowest()) {
    beast::error_code ignored;
    low->socket().shutdown(tcp::socket::shutdown_both, ignored);
    low->socket().close(ignored);
  }
  tls.reset();
  plain.reset();
  buffer.clear();
}

QString TNetConnection::Transport::makeTlsContext(const QString &caFile)
{
  if (tlsContext && tlsContextCa == caFile)
    return {};
  drop();
  tlsContext.reset();
  auto context = std::make_unique<ssl::context>(ssl::context::tls_client);
  SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_2_VERSION);
  context->set_options(ssl::context::default_workarounds);
  beast::error_code ec;
  if (caFile.isEmpty()) {
    context->set_default_verify_paths(ec);
    if (ec)
      return QStringLiteral("Não foi possível carregar as autoridades de certificação do sistema (%1).")
          .arg(QString::fromStdString(ec.message()));
  } else {
    QFile file(caFile);
    if (!file.open(QIODevice::ReadOnly))
      return QStringLiteral("Não foi possível ler o arquivo da autoridade TLS %1: %2.").arg(caFile, file.errorString());
    const QByteArray pem = file.readAll();
    context->add_certificate_authority(asio::buffer(pem.constData(), std::size_t(pem.size())), ec);
    if (ec)
      return QStringLiteral("O arquivo da autoridade TLS %1 não contém um certificado em PEM (%2).")
          .arg(caFile, QString::fromStdString(ec.message()));
  }
  tlsContext = std::move(context);
  tlsContextCa = caFile;
  return {};
}

QString TNetConnection::Transport::open(const Exchange &ex, const QString &where, const QString &timedOut,
                                        std::chrono::steady_clock::time_point deadline)
{
  drop();
  if (ex.tls) {
    const QString failure = makeTlsContext(ex.caFile);
    if (!failure.isEmpty())
      return failure;
  }
  beast::error_code ec;
  tcp::resolver resolver(ioc);
  const auto endpoints = resolver.resolve(ex.host, ex.port, ec);
  if (ec)
    return QStringLiteral("Não foi possível conectar ao servidor de aplicação em %1: endereço desconhecido (%2).")
        .arg(where, QString::fromStdString(ec.message()));
  // Whoever can read the network beyond this machine would read the token too.
  if (!ex.tls && !ex.token.empty())
    for (const auto &entry : endpoints)
      if (!isLoopback(entry.endpoint().address()))
        return tokenInClear(where);

  beast::tcp_stream &low = ex.tls ? beast::get_lowest_layer(tls.emplace(ioc, *tlsContext)) : plain.emplace(ioc);
  low.expires_at(deadline);
  ec = runOp(ioc, [&](auto handler) { low.async_connect(endpoints, handler); });
  if (!ec) {
    beast::error_code ignored; // a request goes out whole at once: nothing to gain by waiting
    low.socket().set_option(tcp::no_delay(true), ignored);
  }
  if (ec) {
    drop();
    return ec == beast::error::timeout ? timedOut
                                       : QStringLiteral("Não foi possível conectar ao servidor de aplicação em %1 (%2).")
                                             .arg(where, QString::fromStdString(ec.message()));
  }
  if (!ex.tls)
    return {};

  // The name goes out for servers that carry certificates for several; an address does not
  // (the protocol has no room for it) and is checked against the certificate's addresses.
  SSL *ssl = tls->native_handle();
  beast::error_code notAnAddress;
  asio::ip::make_address(ex.host, notAnAddress);
  const bool named = notAnAddress
                         ? SSL_set_tlsext_host_name(ssl, ex.host.c_str()) == 1 && SSL_set1_host(ssl, ex.host.c_str()) == 1
                         : X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), ex.host.c_str()) == 1;
  if (!named) {
    ERR_clear_error();
    drop();
    return QStringLiteral("O endereço %1 não serve para uma conexão TLS.").arg(where);
  }
  verifyFailure = {};
  tls->set_verify_mode(ssl::verify_peer);
  tls->set_verify_callback([this](bool preverified, ssl::verify_context &context) {
    X509_STORE_CTX *store = context.native_handle();
    if (!preverified && verifyFailure.error == X509_V_OK) {
      verifyFailure.error = X509_STORE_CTX_get_error(store);
      verifyFailure.depth = X509_STORE_CTX_get_error_depth(store);
      if (X509 *cert = X509_STORE_CTX_get_current_cert(store))
        verifyFailure.date =
            dateOf(verifyFailure.error == X509_V_ERR_CERT_NOT_YET_VALID ? X509_get0_notBefore(cert) : X509_get0_notAfter(cert));
    }
    return preverified;
  });
  low.expires_at(deadline);
  ec = runOp(ioc, [&](auto handler) { tls->async_handshake(ssl::stream_base::client, handler); });
  if (ec) {
    const QString failure = ec == beast::error::timeout ? timedOut : tlsRefusal(ex, where, ec);
    drop();
    return failure;
  }
  return {};
}

QString TNetConnection::Transport::tlsRefusal(const Exchange &ex, const QString &where, const beast::error_code &ec)
{
  long code = SSL_get_verify_result(tls->native_handle());
  if (code == X509_V_OK)
    code = verifyFailure.error;
  if (code == X509_V_OK)
    return QStringLiteral("O servidor de aplicação em %1 não respondeu com TLS (%2).")
        .arg(where, QString::fromStdString(ec.message()));
  const QString certificate = verifyFailure.depth > 0
                                  ? QStringLiteral("O certificado da autoridade do servidor de aplicação em %1").arg(where)
                                  : QStringLiteral("O certificado do servidor de aplicação em %1").arg(where);
  const QString date = verifyFailure.date.toString(QStringLiteral("dd/MM/yyyy"));
  switch (code) {
  case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
  case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
  case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
  case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
  case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    if (!ex.caFile.isEmpty())
      return QStringLiteral("O certificado do servidor de aplicação em %1 foi emitido por uma autoridade desconhecida, não "
                            "pela de %2.")
          .arg(where, ex.caFile);
    return QStringLiteral("O certificado do servidor de aplicação em %1 foi emitido por uma autoridade desconhecida; informe "
                          "a autoridade da planta (--tls-ca, ou ArquivoCA em [Servidor]).")
        .arg(where);
  case X509_V_ERR_HOSTNAME_MISMATCH:
    return QStringLiteral("O certificado do servidor de aplicação em %1 não é válido para o nome \"%2\".")
        .arg(where, QString::fromStdString(ex.host));
  case X509_V_ERR_IP_ADDRESS_MISMATCH:
    return QStringLiteral("O certificado do servidor de aplicação em %1 não é válido para o endereço \"%2\".")
        .arg(where, QString::fromStdString(ex.host));
  case X509_V_ERR_CERT_HAS_EXPIRED:
    return date.isEmpty() ? QStringLiteral("%1 está vencido.").arg(certificate)
                          : QStringLiteral("%1 venceu em %2.").arg(certificate, date);
  case X509_V_ERR_CERT_NOT_YET_VALID:
    return (date.isEmpty() ? QStringLiteral("%1 ainda não é válido").arg(certificate)
                           : QStringLiteral("%1 só é válido a partir de %2").arg(certificate, date)) +
           QStringLiteral("; confira o relógio desta máquina.");
  default: return QStringLiteral("%1 foi recusado: %2.").arg(certificate, QString::fromUtf8(X509_verify_cert_error_string(code)));
  }
}

void TNetConnection::Transport::perform(Exchange &ex)
{
  const auto deadline = std::chrono::steady_clock::now() + ex.timeout;
  const QString where = QStringLiteral("%1:%2").arg(QString::fromStdString(ex.host), QString::fromStdString(ex.port));
  const QString seconds = QLocale(QLocale::Portuguese, QLocale::Brazil).toString(double(ex.timeout.count()) / 1000.0, 'g', 3);
  const QString timedOut = QStringLiteral("O servidor de aplicação em %1 não respondeu em %2 segundos.").arg(where, seconds);
  QString &error = ex.error;

  for (int attempt = 0; attempt < 2; ++attempt) {
    // A connection kept from before serves only the same kind of call: the settings may have
    // changed in between.
    const bool reused =
        attempt == 0 && lowest() && lowest()->socket().is_open() && bool(tls) == ex.tls && (!ex.tls || tlsContextCa == ex.caFile);
    if (reused && !ex.tls && !ex.token.empty()) {
      beast::error_code ec;
      const tcp::endpoint peer = plain->socket().remote_endpoint(ec);
      if (ec || !isLoopback(peer.address())) {
        drop();
        error = tokenInClear(where);
        return;
      }
    }
    if (!reused) {
      error = open(ex, where, timedOut, deadline);
      if (!error.isEmpty())
        return;
    }

    http::request<http::string_body> req{ex.verb, ex.target, 11};
    req.set(http::field::host, ex.host);
    req.set(http::field::user_agent, "inhouse");
    req.keep_alive(true);
    if (!ex.token.empty())
      req.set(http::field::authorization, "Bearer " + ex.token);
    if (ex.verb == http::verb::post) {
      req.set(http::field::content_type, "application/json; charset=utf-8");
      req.body() = ex.body;
    }
    req.prepare_payload();

    http::response_parser<http::string_body> parser;
    parser.body_limit(ex.maxResponse);
    // Each read takes at most the buffer's free room: left at its default, a large answer
    // arrives in thousands of reads of a few hundred bytes, each with its own system calls.
    buffer.reserve(kReadRoom);
    bool gotBytes = false;
    auto exchange = [&](auto &stream) {
      beast::error_code ec = runOp(ioc, [&](auto handler) { http::async_write(stream, req, handler); });
      if (ec)
        return ec;
      const std::size_t before = buffer.size();
      // The header first: an announced length over the limit is refused before any body is
      // read (the eager whole-message read does not always apply the parser's own limit).
      ec = runOp(ioc, [&](auto handler) { http::async_read_header(stream, buffer, parser, handler); });
      gotBytes = parser.got_some() || buffer.size() > before;
      if (!ec && parser.content_length() && *parser.content_length() > ex.maxResponse)
        ec = http::error::body_limit;
      if (!ec && !parser.is_done())
        ec = runOp(ioc, [&](auto handler) { http::async_read(stream, buffer, parser, handler); });
      if (!ec && parser.get().body().size() > ex.maxResponse)
        ec = http::error::body_limit;
      return ec;
    };
    lowest()->expires_at(deadline);
    const beast::error_code ec = tls ? exchange(*tls) : exchange(*plain);
    if (ec) {
      drop();
      // The connection broke before any byte of the answer: a keep-alive socket the server
      // closed while idle, or a server (or a balancer's copy) that went down under the call.
      // Every method is a read, so it is sent once more on a fresh connection.
      if (attempt == 0 && !gotBytes && brokenKeepAlive(ec))
        continue;
      if (ec == beast::error::timeout)
        error = timedOut;
      else if (ec == http::error::body_limit)
        error = QStringLiteral("Resposta do servidor de aplicação em %1 excede o limite de %2 bytes.")
                    .arg(where)
                    .arg(qulonglong(ex.maxResponse));
      else
        error = QStringLiteral("Falha na comunicação com o servidor de aplicação em %1 (%2).")
                    .arg(where, QString::fromStdString(ec.message()));
      return;
    }
    auto res = parser.release();
    ex.status = res.result_int();
    ex.response = std::move(res.body());
    if (!res.keep_alive())
      drop();
    ex.transportOk = true;
    return;
  }
}

TNetConnection::TNetConnection(QObject *parent) : QObject(parent), m_transport(std::make_unique<Transport>()) {}

TNetConnection::~TNetConnection()
{
  if (m_transport)
    m_transport->drop();
}

void TNetConnection::Prepare(Exchange &ex) const
{
  ex.host = Host.toStdString();
  ex.port = std::to_string(Port);
  ex.token = Token.toStdString();
  ex.tls = Tls;
  ex.caFile = TlsCaFile;
  ex.timeout = std::chrono::milliseconds(TimeoutMs);
  ex.maxResponse = std::uint64_t(MaxResponseBytes);
}

QString TNetConnection::Where() const { return QStringLiteral("%1:%2").arg(Host).arg(Port); }

void TNetConnection::Run(Exchange &ex)
{
  Transport &t = *m_transport;
  auto work = [&] {
    // Nothing may escape the worker thread: whatever goes wrong comes back as the call's error.
    try {
      t.perform(ex);
    } catch (const std::exception &e) {
      t.drop();
      ex.transportOk = false;
      ex.error = QStringLiteral("Falha na comunicação com o servidor de aplicação em %1:%2 (%3).")
                     .arg(QString::fromStdString(ex.host), QString::fromStdString(ex.port), QString::fromUtf8(e.what()));
    }
  };
  m_inCall = true;
  struct Reset {
    bool &flag;
    ~Reset() { flag = false; }
  } reset{m_inCall};
  if (!QCoreApplication::instance()) {
    work();
    return;
  }
  // The caller continues with the answer, but windows keep painting and timers keep running
  // meanwhile; user input waits until the loop ends, as on a busy desktop window.
  QEventLoop loop;
  std::atomic<bool> finished{false};
  QPointer<QEventLoop> guard(&loop);
  std::thread worker([&] {
    work();
    finished = true;
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  while (!finished)
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  worker.join();
}

void TNetConnection::Open()
{
  if (BeforeConnect)
    BeforeConnect(*this);
  if (m_inCall)
    throw ENetError(QStringLiteral("Conexão com o servidor de aplicação ocupada com outra chamada."));
  m_transport->drop();
  Exchange ex;
  Prepare(ex);
  ex.target = "/health";
  ex.verb = http::verb::get;
  Run(ex);
  const bool was = m_connected;
  if (!ex.transportOk) {
    m_connected = false;
    if (was)
      emit connectedChanged(false);
    throw ENetError(ex.error);
  }
  if (ex.status != 200) {
    m_connected = false;
    m_transport->drop();
    if (was)
      emit connectedChanged(false);
    throw ENetError(QStringLiteral("O endereço %1 não é de um servidor de aplicação (HTTP %2).").arg(Where()).arg(ex.status));
  }
  m_connected = true;
  if (!was)
    emit connectedChanged(true);
}

void TNetConnection::Close()
{
  if (m_inCall)
    return;
  m_transport->drop();
  if (m_connected) {
    m_connected = false;
    emit connectedChanged(false);
  }
}

bool TNetConnection::Send(const QString &method, const TServerParams &params, Exchange &ex, QString &failure)
{
  nlohmann::json array = toJson(params);
  if (OnCall)
    OnCall(method, array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  if (m_inCall) {
    failure = QStringLiteral("Conexão com o servidor de aplicação ocupada com outra chamada.");
    return false;
  }
  if (!m_connected) {
    try {
      Open();
    } catch (const ENetError &e) {
      failure = e.Message();
      return false;
    }
  }
  ex.body = zrt::rpc::makeRequest(method.toStdString(), std::move(array), m_nextId++)
                .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (qint64(ex.body.size()) > MaxRequestBytes) {
    failure = QStringLiteral("Requisição ao servidor de aplicação excede o limite de %1 bytes.").arg(MaxRequestBytes);
    return false;
  }
  Prepare(ex);
  ex.target = "/" + ServerName.toStdString();
  Run(ex);
  if (!ex.transportOk) {
    // The socket is gone; the next call connects again.
    m_connected = false;
    emit connectedChanged(false);
    failure = ex.error;
    return false;
  }
  return true;
}

QString TNetConnection::HttpFailure(unsigned status) const
{
  return QStringLiteral("Servidor de aplicação em %1 respondeu HTTP %2.").arg(Where()).arg(status);
}

ServerResult TNetConnection::DoCall(const QString &method, const TServerParams &params)
{
  ServerResult result;
  Exchange ex;
  if (!Send(method, params, ex, result.message))
    return result;
  zrt::rpc::Response response = zrt::rpc::parseResponse(ex.response);
  // A failed HTTP status wins over a body that is no JSON-RPC answer, and over a result.
  if (ex.status != 200 && (response.ok || response.code == zrt::rpc::kParseError)) {
    result.message = HttpFailure(ex.status);
    return result;
  }
  if (!response.ok) {
    result.code = response.code;
    result.message = QString::fromStdString(response.message);
    return result;
  }
  result.ok = true;
  result.result = response.result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return result;
}

TPacketAnswer TNetConnection::DoCallData(const QString &method, const TServerParams &params)
{
  TPacketAnswer answer;
  Exchange ex;
  if (!Send(method, params, ex, answer.message))
    return answer;
  answer = ReadPacketAnswer(ex.response);
  if (ex.status != 200 && (answer.ok || answer.code == zrt::rpc::kParseError)) {
    answer = {};
    answer.message = HttpFailure(ex.status);
  }
  return answer;
}

ServerResult TAppServer::Call(const QString &method, const TServerParams &params)
{
  ServerResult result = m_connection.DoCall(method, params);
  if (!result.ok && m_connection.ThrowException)
    throw ENetError(result.message);
  return result;
}

TPacketAnswer TAppServer::CallData(const QString &method, const TServerParams &params)
{
  TPacketAnswer answer = m_connection.DoCallData(method, params);
  if (!answer.ok && m_connection.ThrowException)
    throw ENetError(answer.message);
  return answer;
}
