// The server binary started on a PostgreSQL URI, as an administrator would.
#include "storage/OpenStorage.h"
#include "ServerPageFixture.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <signal.h>

#include <algorithm>
#include <chrono>

using namespace vendorcenter::server;
using namespace vendorcenter::server::testing;

TEST(DatabaseForDisplay, MasksEveryFormOfPassword) {
    EXPECT_EQ(databaseForDisplay("postgresql://clerk:pw@db.example:5432/vc"), "postgresql://clerk:***@db.example:5432/vc");
    EXPECT_EQ(databaseForDisplay("postgres://clerk@db/vc"), "postgres://clerk@db/vc");
    EXPECT_EQ(databaseForDisplay("postgresql://db/vc"), "postgresql://db/vc");
    // An unencoded '@', '/' or '?' inside the password shows none of it.
    EXPECT_EQ(databaseForDisplay("postgresql://clerk:p@ss/w:rd@db:5432/vc"), "postgresql://clerk:***@db:5432/vc");
    EXPECT_EQ(databaseForDisplay("postgresql://clerk@db/vc?sslmode=require&password=pw&PASSWORD=x"),
              "postgresql://clerk@db/vc?sslmode=require&password=***&PASSWORD=***");
    EXPECT_EQ(databaseForDisplay("host=db password='it\\'s a pw' user=clerk"), "host=db password=*** user=clerk");
    EXPECT_EQ(databaseForDisplay("host=db password='it''s' user=clerk"), "host=db password=*** user=clerk");
    EXPECT_EQ(databaseForDisplay("host=db password = pw dbname=vc"), "host=db password = *** dbname=vc");
    EXPECT_EQ(databaseForDisplay("/var/lib/vendorcenter/demo.sqlite"), "/var/lib/vendorcenter/demo.sqlite");
}

TEST(ServerBinaryOnPostgreSQL, AnUnreachableDatabaseIsOneLineWithoutThePasswordAndExit1) {
    TemporaryDirectory directory;
    const std::string port = "1";  // nothing listens there
    for (const std::string& uri : {"postgresql://clerk:Secr3t-word@127.0.0.1:" + port + "/vendorcenter",
                                   "postgres://clerk@127.0.0.1:" + port + "/vendorcenter?password=Secr3t-word"}) {
        const std::string stderrPath = directory.file("stderr.txt");
        ServerProcess server(VENDORCENTER_SERVER_BINARY, {"--listen", "127.0.0.1:0", "--database", uri}, stderrPath);
        ASSERT_TRUE(server.started());
        EXPECT_EQ(server.exitCode(std::chrono::seconds(30)), 1) << uri;
        const std::string written = contentsOf(stderrPath);
        EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
        EXPECT_EQ(written.rfind("vendorcenter-server: cannot use the PostgreSQL database postgres", 0), 0u) << written;
        EXPECT_NE(written.find("clerk"), std::string::npos) << written;
        EXPECT_NE(written.find("***"), std::string::npos) << written;
        EXPECT_EQ(written.find("Secr3t-word"), std::string::npos) << written;
    }
}

TEST(ServerBinaryOnPostgreSQL, ServesTheDemoDataAndEndsCleanlyOnSigterm) {
    TemporaryDirectory directory;
    const auto database = TestDatabase::create(StorageKind::Postgres, directory);
    if (!database) GTEST_SKIP();
    const std::string stderrPath = directory.file("stderr.txt");
    ServerProcess server(VENDORCENTER_SERVER_BINARY,
                         {"--listen", "127.0.0.1:0", "--database", database->connectionText()}, stderrPath);
    ASSERT_TRUE(server.started());
    const auto line = server.firstLine(std::chrono::seconds(20));
    ASSERT_TRUE(line) << contentsOf(stderrPath);
    const int port = portOfListeningLine(*line);
    ASSERT_GT(port, 0) << *line;

    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    auto counts = client.Get("/VendorCenter.asp?count=1&VendorID=12");
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->status, 200);
    const auto document = readByPosition(counts->body);
    ASSERT_TRUE(document);
    EXPECT_EQ(textAt(document->document_element(), {0, 0, 0}), "1");
    EXPECT_EQ(textAt(document->document_element(), {0, 0, 2}), "4");
    auto saved = client.Post("/VendorCenter.asp",
                             saveBody({"DELETE FROM VENDORCENTERCROSSREFERENCE WHERE VendorID=12 AND CenterID IN(3,5)"}),
                             "application/x-www-form-urlencoded");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->body, "2 changes saved for vendor 12.");
    EXPECT_EQ(database->rows("SELECT CenterID FROM VendorCenterCrossReference WHERE VendorID = 12").size(), 2u);

    server.signal(SIGTERM);
    EXPECT_EQ(server.exitCode(std::chrono::seconds(10)), 0);
    EXPECT_EQ(contentsOf(stderrPath).find(std::getenv("PGPASSWORD")), std::string::npos);
}
