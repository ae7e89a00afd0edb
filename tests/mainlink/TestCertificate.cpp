/*
 * Makes a throwaway P-256 key and a certificate signed by that same key, then writes both as PEM.
 * The aliases free the OpenSSL objects on every way out, throws included. The order matters:
 * extensions go in before signing, since the signature covers them.
 */
#include "TestCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {
template <class T, void (*F)(T*)>
struct Free {
  void operator()(T* p) const { F(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Free<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Free<X509, X509_free>>;

void extension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Issuer and subject are the same certificate, as it signs itself.
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) throw std::runtime_error("certificate extension");
  // The certificate takes a copy, so ext is still freed here.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

void write(const std::string& file, const std::function<int(FILE*)>& put) {
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + file);
  const int ok = put(f);
  // Closed before the result is checked, so a failed write leaves no open handle.
  std::fclose(f);
  if (!ok) throw std::runtime_error("cannot write " + file);
}
}  // namespace

void MakeTestCertificate(const std::string& folder, const std::string& names) {
  Key key(EVP_EC_gen("P-256"));
  if (!key) throw std::runtime_error("key");
  Cert cert(X509_new());
  // Versions count from zero: 2 means X.509 v3, which extensions need.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Kestrum test main stock"),
                             -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);
  X509_set_pubkey(cert.get(), key.get());
  extension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
  extension(cert.get(), NID_subject_alt_name, names.c_str());
  if (!X509_sign(cert.get(), key.get(), EVP_sha256())) throw std::runtime_error("sign");
  // The folder is joined as it stands, so it must end with its separator.
  write(folder + "cert.pem", [&](FILE* f) { return PEM_write_X509(f, cert.get()); });
  write(folder + "key.pem",
        [&](FILE* f) { return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
}
