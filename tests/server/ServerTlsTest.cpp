// HTTPS with a certificate the test makes: the tree answers over TLS 1.2 or later, and a
// client that offers only older versions is refused; TLS 1.2 is spoken only with forward
// secrecy and an AEAD cipher.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ServerTestKit.h"
#include "support/TempFolder.h"
#include "support/server/PostgresCluster.h"

using namespace servertest;

namespace {

// A server over TLS with a certificate for 127.0.0.1 made by openssl with `newKey`
// ("ec -pkeyopt ec_paramgen_curve:prime256v1", "rsa:2048") in `folder`.
std::unique_ptr<TestServer> tlsServer(const testsupport::TempFolder& folder, const std::string& newKey) {
    server::app::ServerSettings settings;
    const std::string certificate = (folder / "cert.pem").string();
    const std::string key = (folder / "key.pem").string();
    settings.tlsCert = certificate;
    settings.tlsKey = key;
    const std::string make = "openssl req -x509 -newkey " + newKey +
                             " -nodes -days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " + key +
                             " -out " + certificate + " 2>/dev/null";
    EXPECT_EQ(std::system(make.c_str()), 0);
    return std::make_unique<TestServer>(testsupport::PostgresCluster::shared().freshDatabase(), settings);
}

TEST(ServerTls, TheTreeIsServedOverHttpsWithTheServersOwnCertificate) {
    testsupport::TempFolder folder("tls");
    const std::string certificate = (folder / "cert.pem").string();
    auto tls = tlsServer(folder, "ec -pkeyopt ec_paramgen_curve:prime256v1");
    TestServer& server = *tls;
    ASSERT_EQ(server.url("/").rfind("https://", 0), 0u);
    EXPECT_EQ(request("PUT", server.url("/Secure.json"), R"({"a":1})", {}, certificate).status, 200);
    EXPECT_EQ(request("GET", server.url("/Secure/a.json"), "", {}, certificate).body, "1");

    CURL* old = curl_easy_init();
    std::string url = server.url("/Secure.json");
    curl_easy_setopt(old, CURLOPT_URL, url.c_str());
    curl_easy_setopt(old, CURLOPT_CAINFO, certificate.c_str());
    curl_easy_setopt(old, CURLOPT_SSLVERSION,
                     static_cast<long>(CURL_SSLVERSION_TLSv1_0) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_1));
    curl_easy_setopt(
        old, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
    EXPECT_NE(curl_easy_perform(old), CURLE_OK);
    curl_easy_cleanup(old);
}

// An RSA certificate, so that the suites with RSA key exchange could be chosen at all.
TEST(ServerTls, TlsTwelveIsSpokenOnlyWithEcdheAndAnAeadCipher) {
    testsupport::TempFolder folder("tls-rsa");
    const std::string certificate = (folder / "cert.pem").string();
    auto tls = tlsServer(folder, "rsa:2048");
    TestServer& server = *tls;

    struct Offer {
        const char* suites;  // TLS 1.2 suites the client offers, in OpenSSL's names
        bool spoken;
    };
    const std::vector<Offer> offers = {
        {"ECDHE-RSA-AES128-GCM-SHA256", true}, {"ECDHE-RSA-AES256-GCM-SHA384", true},
        {"ECDHE-RSA-CHACHA20-POLY1305", true}, {"AES128-SHA", false},  // RSA key exchange, CBC
        {"AES128-GCM-SHA256", false},                                  // RSA key exchange: no forward secrecy
        {"ECDHE-RSA-AES128-SHA", false},                               // CBC
        {"ECDHE-RSA-AES256-SHA384", false},                            // CBC
        {"DHE-RSA-AES128-GCM-SHA256", false},
    };
    const std::string url = server.url("/Secure.json");
    for (const auto& offer : offers) {
        SCOPED_TRACE(offer.suites);
        CURL* client = curl_easy_init();
        curl_easy_setopt(client, CURLOPT_URL, url.c_str());
        curl_easy_setopt(client, CURLOPT_CAINFO, certificate.c_str());
        curl_easy_setopt(client, CURLOPT_SSLVERSION,
                         static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2));
        curl_easy_setopt(client, CURLOPT_SSL_CIPHER_LIST, offer.suites);
        curl_easy_setopt(
            client, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
        EXPECT_EQ(curl_easy_perform(client) == CURLE_OK, offer.spoken);
        curl_easy_cleanup(client);
    }
    EXPECT_EQ(request("GET", url, "", {}, certificate).status, 200) << "TLS 1.3 is spoken";
}

}  // namespace
