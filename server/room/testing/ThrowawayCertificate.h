// ThrowawayCertificate: a self-signed certificate and key for 127.0.0.1 and localhost, made
// fresh for one test and written as PEM files, so TLS runs over a real socket on loopback.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace kelvora::room::testing {

class ThrowawayCertificate {
  public:
    // Files go to a fresh folder under the system's temporary folder, removed at the end.
    ThrowawayCertificate() {
        static int made = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("kelvora-cert-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
        std::filesystem::create_directories(dir_);
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* cert = X509_new();
        if (!key || !cert) throw std::runtime_error("cannot make a test key");
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        // Clients check the address they dialled against the alternative names.
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        if (X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name,
                                                      "IP:127.0.0.1,DNS:localhost")) {
            X509_add_ext(cert, san, -1);
            X509_EXTENSION_free(san);
        }
        X509_sign(cert, key, EVP_sha256());
        write(certificate(), [&](FILE* f) { return PEM_write_X509(f, cert); });
        write(keyFile(), [&](FILE* f) {
            return PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
        });
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    ~ThrowawayCertificate() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ThrowawayCertificate(const ThrowawayCertificate&) = delete;
    ThrowawayCertificate& operator=(const ThrowawayCertificate&) = delete;

    // The certificate (also what a client trusts) and its private key, as PEM files.
    std::string certificate() const { return (dir_ / "cert.pem").string(); }
    std::string keyFile() const { return (dir_ / "key.pem").string(); }

  private:
    template <typename Write>
    static void write(const std::string& path, Write&& fn) {
        FILE* f = std::fopen(path.c_str(), "w");
        if (!f || !fn(f)) throw std::runtime_error("cannot write " + path);
        std::fclose(f);
    }

    std::filesystem::path dir_;
};

}  // namespace kelvora::room::testing
