// HTTPS with a certificate the test makes: the tree answers over TLS 1.2 or later, and a
// client that offers only older versions is refused.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ServerTestKit.h"
#include "support/TempFolder.h"
#include "support/server/PostgresCluster.h"

using namespace servertest;

namespace {

TEST(ServerTls, TheTreeIsServedOverHttpsWithTheServersOwnCertificate) {
    testsupport::TempFolder folder("tls");
    const std::string certificate = (folder / "cert.pem").string();
    const std::string key = (folder / "key.pem").string();
    const std::string make =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
        "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
        key + " -out " + certificate + " 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);

    server::app::ServerSettings settings;
    settings.tlsCert = certificate;
    settings.tlsKey = key;
    TestServer server(testsupport::PostgresCluster::shared().freshDatabase(), settings);
    ASSERT_EQ(server.url("/").rfind("https://", 0), 0u);
    EXPECT_EQ(request("PUT", server.url("/Secure.json"), R"({"a":1})", {}, certificate).status, 200);
    EXPECT_EQ(request("GET", server.url("/Secure/a.json"), "", {}, certificate).body, "1");

    // A handle of its own is used because request() fails the test when a transfer fails, and here
    // the failure is what is expected.
    CURL* old = curl_easy_init();
    std::string url = server.url("/Secure.json");
    curl_easy_setopt(old, CURLOPT_URL, url.c_str());
    curl_easy_setopt(old, CURLOPT_CAINFO, certificate.c_str());
    // One option carries both ends of the range: TLS 1.0 at the least and 1.1 at the most.
    curl_easy_setopt(old, CURLOPT_SSLVERSION,
                     static_cast<long>(CURL_SSLVERSION_TLSv1_0) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_1));
    // Without a write callback libcurl would print a body to standard output.
    curl_easy_setopt(
        old, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
    EXPECT_NE(curl_easy_perform(old), CURLE_OK);
    curl_easy_cleanup(old);
}

}  // namespace
