#pragma once
// A small synchronous HTTP/1.1 client for the tests: one keep-alive connection to loopback,
// plain (Client) or TLS (TlsClient).
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace testhttp {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

struct Reply {
  int status = 0; // 0: no answer (the error is in `error`)
  std::string body;
  std::string contentType;
  std::string error;
  bool keepAlive = false;
};

template <class Stream>
class BasicClient {
public:
  template <class... Tls>
  explicit BasicClient(unsigned short port, Tls &...tls) : stream_(ioc_, tls...)
  {
    lowest().expires_after(std::chrono::seconds(10));
    lowest().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
  }
  ~BasicClient()
  {
    beast::error_code ec;
    lowest().socket().shutdown(tcp::socket::shutdown_both, ec);
  }

  Reply send(http::verb verb, const std::string &target, const std::string &body,
             const std::vector<std::pair<std::string, std::string>> &headers = {})
  {
    Reply r;
    try {
      http::request<http::string_body> req{verb, target, 11};
      req.set(http::field::host, "127.0.0.1");
      req.set(http::field::content_type, "application/json");
      for (const auto &[k, v] : headers)
        req.set(k, v);
      req.body() = body;
      req.prepare_payload();
      lowest().expires_after(std::chrono::seconds(30));
      http::write(stream_, req);
      http::response<http::string_body> res;
      http::response_parser<http::string_body> parser;
      parser.body_limit(256 * 1024 * 1024);
      parser.skip(verb == http::verb::head); // the answer to HEAD has a length but no body
      http::read(stream_, buffer_, parser);
      res = parser.release();
      r.status = res.result_int();
      r.body = res.body();
      r.contentType = std::string(res[http::field::content_type]);
      r.keepAlive = res.keep_alive();
    } catch (const std::exception &e) {
      r.error = e.what();
    }
    return r;
  }

  Reply post(const std::string &target, const std::string &body,
             const std::vector<std::pair<std::string, std::string>> &headers = {})
  {
    return send(http::verb::post, target, body, headers);
  }

  Stream &stream() { return stream_; }
  beast::tcp_stream &lowest() { return beast::get_lowest_layer(stream_); }

protected:
  net::io_context ioc_;
  Stream stream_;
  beast::flat_buffer buffer_;
};

using Client = BasicClient<beast::tcp_stream>;

// Trusts the authority in `caFile` only and checks the name "localhost"; the handshake throws
// when it fails.
class TlsClient : public BasicClient<beast::ssl_stream<beast::tcp_stream>> {
public:
  TlsClient(unsigned short port, net::ssl::context &ctx) : BasicClient(port, ctx)
  {
    stream_.set_verify_mode(net::ssl::verify_peer);
    SSL_set_tlsext_host_name(stream_.native_handle(), "localhost");
    SSL_set1_host(stream_.native_handle(), "localhost");
    stream_.handshake(net::ssl::stream_base::client);
  }
  static net::ssl::context context(const std::string &caFile)
  {
    net::ssl::context ctx(net::ssl::context::tls_client);
    ctx.load_verify_file(caFile);
    return ctx;
  }
};

} // namespace testhttp
