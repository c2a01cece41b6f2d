#pragma once
// Certificates made at run time for the TLS tests and benchmarks: an authority of the test's own,
// and server certificates it signs (good, for the wrong name, expired). Nothing lives in the tree.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <memory>
#include <stdexcept>
#include <string>

namespace testcerts {

struct Pem {
  std::string cert;
  std::string key;
};

namespace detail {

inline void check(bool ok, const char *what)
{
  if (!ok)
    throw std::runtime_error(std::string("testcerts: ") + what);
}

inline std::string toPem(int (*write)(BIO *, const void *), const void *object)
{
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  check(bio && write(bio.get(), object), "PEM");
  char *data = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, std::size_t(n));
}

inline void addExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  check(ext != nullptr, value);
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// `issuer` empty: self-signed. `sans`: "DNS:localhost,IP:127.0.0.1" or empty for an authority.
inline Pem make(const std::string &commonName, const Pem *issuer, const std::string &sans, long validFromSeconds,
                long validToSeconds)
{
  static long serial = 1;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
  check(key && cert, "key");
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), ++serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), validFromSeconds);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), validToSeconds);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME *name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(commonName.c_str()), -1, -1,
                             0);

  std::unique_ptr<X509, decltype(&X509_free)> issuerCert(nullptr, X509_free);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> issuerKey(nullptr, EVP_PKEY_free);
  if (issuer) {
    std::unique_ptr<BIO, decltype(&BIO_free)> c(BIO_new_mem_buf(issuer->cert.data(), int(issuer->cert.size())), BIO_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> k(BIO_new_mem_buf(issuer->key.data(), int(issuer->key.size())), BIO_free);
    issuerCert.reset(PEM_read_bio_X509(c.get(), nullptr, nullptr, nullptr));
    issuerKey.reset(PEM_read_bio_PrivateKey(k.get(), nullptr, nullptr, nullptr));
    check(issuerCert && issuerKey, "issuer");
  }
  X509 *signer = issuer ? issuerCert.get() : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  if (sans.empty()) {
    addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    addExtension(cert.get(), signer, NID_subject_alt_name, sans.c_str());
  }
  check(X509_sign(cert.get(), issuer ? issuerKey.get() : key.get(), EVP_sha256()) > 0, "sign");

  Pem out;
  out.cert = toPem([](BIO *b, const void *x) { return PEM_write_bio_X509(b, static_cast<X509 *>(const_cast<void *>(x))); },
                   cert.get());
  out.key = toPem(
      [](BIO *b, const void *k) {
        return PEM_write_bio_PrivateKey(b, static_cast<EVP_PKEY *>(const_cast<void *>(k)), nullptr, nullptr, 0, nullptr,
                                        nullptr);
      },
      key.get());
  return out;
}

} // namespace detail

constexpr long kDay = 24 * 3600;

inline Pem authority(const std::string &name) { return detail::make(name, nullptr, {}, -kDay, 30 * kDay); }

// A server certificate signed by `ca`, valid from a day ago for `days` (negative: expired).
inline Pem server(const Pem &ca, const std::string &sans = "DNS:localhost,IP:127.0.0.1", long days = 30)
{
  return days > 0 ? detail::make("zrt02600 test server", &ca, sans, -kDay, days * kDay)
                  : detail::make("zrt02600 test server", &ca, sans, -3 * kDay, days * kDay);
}

// Writes `text` to dir/name, readable by its owner only; returns the path.
inline QString write(const QString &dir, const QString &name, const std::string &text)
{
  const QString path = QDir(dir).filePath(name);
  QFile f(path);
  detail::check(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "write");
  f.write(text.data(), qint64(text.size()));
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  return path;
}

} // namespace testcerts
