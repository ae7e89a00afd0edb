// The internet kind over HTTPS with a certificate the test made: refused while the branch
// does not trust it, accepted once its certificate file is in the branch's files folder;
// the settings form's test goes the same way and keeps the stored TCP port.
#include <gtest/gtest.h>

#include <filesystem>

#include "LinkFixture.h"
#include "TestCertificate.h"
#include "foundation/schema/SchemaFixtures.h"
#include "mainlink/ServerClasses.h"
#include "mainlink/SetupConnection.h"

namespace {

using linktest::Branch;
using linktest::MainStock;

bool Connect(Branch& b) {
  bool ok = false;
  b.t().run([&] { ok = UniMainModule()->ConnectDataSnap(true); });
  return ok;
}

TEST(HttpsLink, TheMainStocksCertificateIsCheckedAgainstTheFilesFolders) {
  schematest::TempDir certs;
  MakeTestCertificate(certs.path());
  MainStock main(linktest::Engine::Sqlite, certs.path());
  Branch b;
  b.storeLink(2, 9000, main.port(), "127.0.0.1", "");

  // Not trusted by the system, and no certificate file: refused.
  EXPECT_FALSE(Connect(b));
  EXPECT_NE(b.t().lastDialog().text.find("certificate"), std::string::npos) << b.t().lastDialog().text;
  EXPECT_FALSE(b.module().MethodAdminClient);

  std::filesystem::copy_file(certs.path() + "cert.pem", b.dir() + "mainstock.pem");
  ASSERT_TRUE(Connect(b)) << b.t().lastDialog().text;
  EXPECT_EQ(b.module().MethodAdminClient->GetStoresList().size(), 5u);
}

TEST(HttpsLink, ACertificateForAnotherNameIsRefusedEvenWhenTrusted) {
  schematest::TempDir certs;
  MakeTestCertificate(certs.path(), "DNS:stock.example.com");
  MainStock main(linktest::Engine::Sqlite, certs.path());
  Branch b;
  std::filesystem::copy_file(certs.path() + "cert.pem", b.dir() + "mainstock.pem");
  b.storeLink(2, 9000, main.port(), "127.0.0.1", "");
  EXPECT_FALSE(Connect(b));
  EXPECT_NE(b.t().lastDialog().text.find("127.0.0.1"), std::string::npos) << b.t().lastDialog().text;
  EXPECT_FALSE(b.module().MethodAdminClient);
}

TEST(HttpsLink, TheFormsTestOverHttpsStoresTheHttpPortAndKeepsTheTcpPort) {
  schematest::TempDir certs;
  MakeTestCertificate(certs.path());
  MainStock main(linktest::Engine::Sqlite, certs.path());
  Branch b;
  b.storeLink(1, 9000, 8078, "old-host");
  int result = 0;
  b.t().run([&] { TSetupConnection::ShowMainStock([&](int r) { result = r; }); });
  TSetupConnection* f = b.a.form<TSetupConnection>();
  ASSERT_NE(f, nullptr);
  b.t().change(*f, "rrWeb", "true");
  b.t().setText(*f, "xHTTP", std::to_string(main.port()));
  b.t().setText(*f, "xHost3", "127.0.0.1");
  b.t().click(*f, "btnOk");
  ASSERT_EQ(b.a.takeMessages().size(), 1u) << "untrusted certificate";
  EXPECT_EQ(b.ini().ReadString("MainstockConnection", "HTTP"), "8078");

  std::filesystem::copy_file(certs.path() + "cert.pem", b.dir() + "mainstock.pem");
  b.t().click(*f, "btnOk");
  EXPECT_TRUE(b.a.takeMessages().empty());
  EXPECT_EQ(result, 1);
  EXPECT_EQ(b.ini().ReadString("MainstockConnection", "Type"), "2");
  EXPECT_EQ(b.ini().ReadString("MainstockConnection", "HTTP"), std::to_string(main.port()));
  EXPECT_EQ(b.ini().ReadString("MainstockConnection", "TCP"), "9000");
  EXPECT_EQ(b.ini().ReadString("MainstockConnection", "Host"), "127.0.0.1");
}

}  // namespace
