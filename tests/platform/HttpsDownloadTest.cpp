#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

#include "tests/support/DownloadWait.h"
#include "tests/support/QtTestApplication.h"

namespace lumiwand::qt {
namespace {

const auto* const kQt =
    ::testing::AddGlobalTestEnvironment(new lumiwand::testing::QtTestApplication<QCoreApplication>);

// A throwaway self-signed identity for 127.0.0.1, made for this test and trusted by nothing
// unless the test adds it.
constexpr const char* kCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBkDCCATagAwIBAgIUMgmVIp6ZddRtzCjegFLG0cpEL/swCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxODA1NTkwOVoYDzIxMjYxMTI0
MDU1OTA5WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAARzzTq37PXhlgnlkd2CBZapGA1vUJAepZYCM4j9g6zt5kQPyFj1Am1W
+/1Bn4hswIYaUexHBxf2ANX4dfSRZ5E4o2QwYjAdBgNVHQ4EFgQUQ8z1DhwFCpRx
sl27QSk1noDxp4YwHwYDVR0jBBgwFoAUQ8z1DhwFCpRxsl27QSk1noDxp4YwDwYD
VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0gAMEUC
IQCld5uvH5fenNifuDxPD86obdHrskBjPOexlqGP0ro7LwIgYegUuRWrvnng3CEl
+A1bIbeoV+6nrwNnKYDdrTRC8fE=
-----END CERTIFICATE-----
)";
constexpr const char* kKey = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgRpmFNKDKokr/nQPV
smupVZYUu4FooXD0nMyfcFDhqz+hRANCAARzzTq37PXhlgnlkd2CBZapGA1vUJAe
pZYCM4j9g6zt5kQPyFj1Am1W+/1Bn4hswIYaUexHBxf2ANX4dfSRZ5E4
-----END PRIVATE KEY-----
)";

const QByteArray kVersionList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\"><dict><key>version</key><string>1.1</string></dict></plist>\n";

// An https version service on 127.0.0.1 that answers every request with the list.
class TlsVersionService {
 public:
  TlsVersionService() {
    QSslConfiguration identity = QSslConfiguration::defaultConfiguration();
    identity.setLocalCertificate(QSslCertificate(kCertificate));
    identity.setPrivateKey(QSslKey(kKey, QSsl::Ec));
    server_.setSslConfiguration(identity);
    QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, [this] { accept(); });
    server_.listen(QHostAddress::LocalHost);
  }
  std::string url() const {
    return "https://127.0.0.1:" + std::to_string(server_.serverPort()) + "/list";
  }
  int answered() const { return answered_; }

 private:
  void accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        request_ += socket->readAll();
        if (!request_.contains("\r\n\r\n")) return;
        ++answered_;
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nContent-Length: " +
                      QByteArray::number(kVersionList.size()) + "\r\n\r\n" + kVersionList);
        socket->disconnectFromHost();
      });
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  }

  QSslServer server_;
  QByteArray request_;
  int answered_ = 0;
};

class HttpsDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS back-end";
  }
  void TearDown() override { QSslConfiguration::setDefaultConfiguration(systemDefaults_); }

  void trustTheTestIdentity() {
    QSslConfiguration trusting = systemDefaults_;
    trusting.addCaCertificate(QSslCertificate(kCertificate));
    QSslConfiguration::setDefaultConfiguration(trusting);
  }

  const QSslConfiguration systemDefaults_ = QSslConfiguration::defaultConfiguration();
  TlsVersionService service;
};

// The server's certificate is checked against the system's authorities: a self-signed one is
// refused before any request goes out, and the same server, once trusted, is read.
TEST_F(HttpsDownloadTest, RefusesAnIdentityNoAuthorityVouchesFor) {
  EXPECT_FALSE(lumiwand::testing::waitForPropertyList(service.url()).has_value());
  EXPECT_EQ(service.answered(), 0) << "the request went to an unverified server";
}

TEST_F(HttpsDownloadTest, ReadsAVerifiedServer) {
  trustTheTestIdentity();
  const auto list = lumiwand::testing::waitForPropertyList(service.url());
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(*list->find("version")->asString(), "1.1");
}

}  // namespace
}  // namespace lumiwand::qt
