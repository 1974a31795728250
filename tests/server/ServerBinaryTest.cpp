#include "ServerPageFixture.h"
#include "storage/OpenStorage.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>

using namespace vendorcenter::server;
using namespace vendorcenter::server::testing;
using namespace std::chrono_literals;

// The first line on stdout, once the run ended with `exitCode`; stderr goes to `errors`.
static std::string run(const std::vector<std::string> &arguments, int exitCode, const std::string &errors = "/dev/null",
    const std::string &input = {})
{
    ServerProcess process(VENDORCENTER_SERVER_BINARY, arguments, errors, input);
    std::string output = process.firstLine(30s).value_or("");
    EXPECT_EQ(process.exitCode(30s), exitCode) << arguments.back();
    return output;
}

TEST(ServerBinary, HelpVersionAndWhatItCannotUse)
{
    EXPECT_EQ(run({"--version"}, 0), "vendorcenter-server 2.0.9");
    EXPECT_NE(run({"--help"}, 0).find("/VendorCenter.asp"), std::string::npos);

    // A wrong flag or value is exit code 2, a database it cannot open 1; each
    // says so in one line, without the database's password.
    TemporaryDirectory directory;
    const std::string errors = directory.file("stderr.txt");
    const std::pair<std::vector<std::string>, int> cases[] = {{{"--frobnicate"}, 2},
        {{"--listen", "127.0.0.1:0", "--database", directory.file("missing/dir/db.sqlite")}, 1},
        {{"--listen", "127.0.0.1:0", "--database", "postgresql://clerk:Secr3t-word%zz@db/vc"}, 1}, // undecodable
        {{"--listen", "127.0.0.1:0", "--database", "postgres://clerk@127.0.0.1:1/vc?password=Secr3t-word"},
            1}}; // nothing on port 1
    for (const auto &[arguments, exitCode] : cases) {
        run(arguments, exitCode, errors);
        const std::string written = contentsOf(errors);
        EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
        EXPECT_EQ(written.find("Secr3t-word"), std::string::npos) << written;
    }
    const std::string refused = contentsOf(errors); // libpq's lines joined into one
    EXPECT_TRUE(refused.ends_with(
        " Connection refused; Is the server running on that host and accepting TCP/IP connections?\n"))
        << refused;
}

TEST(ServerBinary, UsersFilesFromHashPasswordAndOlderOnesOpenTheDoor)
{
    TemporaryDirectory directory;
    const std::string usersFile = directory.file("users");
    // A comment, a blank line, Windows line ends and blanks around a line are read past.
    std::ofstream(usersFile) << "# the purchasing office\r\n\n"
                             << run({"--hash-password", "clerk"}, 0, "/dev/null", kPassword + "\n")
                             << "\r\n  old:0123456789abcdef:" << std::string(64, '0') << "  \n";
    ::chmod(usersFile.c_str(), 0600);
    const std::string errors = directory.file("stderr.txt");
    RunningPage server(directory.file("db.sqlite"), {"--users", usersFile}, 0, errors);
    httplib::Client client("127.0.0.1", server.port);
    const std::string warning = contentsOf(errors);
    EXPECT_EQ(warning.find("vendorcenter-server: warning: " + usersFile + " holds SHA-256 lines;"), 0u) << warning;
    EXPECT_TRUE(warning.ends_with(": old\n")) << warning;
    client.set_basic_auth("clerk", kPassword.c_str());
    EXPECT_EQ(client.Get("/VendorCenter.asp?count=1&VendorID=12")->status, 200);
    server.process.signal(SIGINT); // Ctrl+C ends it cleanly (systemd's SIGTERM: the package test)
    EXPECT_EQ(server.process.exitCode(10s), 0);

    ::chmod(usersFile.c_str(), 0604);
    const std::string refusal = directory.file("refusal.txt");
    run({"--listen", "127.0.0.1:0", "--database", directory.file("db2.sqlite"), "--users", usersFile}, 1, refusal);
    EXPECT_EQ(contentsOf(refusal),
        "vendorcenter-server: --users: " + usersFile
            + " may be read or written by other users; make it private first (chmod o-rw)\n");
}

TEST(DatabaseForDisplay, MasksEveryFormOfPassword)
{
    const std::pair<const char *, const char *> cases[] = {
        {"postgresql://clerk:pw@db.example:5432/vc", "postgresql://clerk:***@db.example:5432/vc"},
        {"postgres://clerk@db/vc", "postgres://clerk@db/vc"},
        // An unencoded '@', '/' or '?' inside the password shows none of it.
        {"postgresql://clerk:p@ss/w:rd@db:5432/vc", "postgresql://clerk:***@db:5432/vc"},
        {"postgresql://clerk@db/vc?sslmode=require&password=pw&PASSWORD=x",
            "postgresql://clerk@db/vc?sslmode=require&password=***&PASSWORD=***"},
        {"host=db password='it\\'s a pw' user=clerk", "host=db password=*** user=clerk"},
        {"host=db password='it''s' user=clerk", "host=db password=*** user=clerk"},
        {"host=db password = pw dbname=vc", "host=db password = *** dbname=vc"},
        {"/var/lib/vendorcenter/demo.sqlite", "/var/lib/vendorcenter/demo.sqlite"}};
    for (const auto &[database, shown] : cases)
        EXPECT_EQ(databaseForDisplay(database), shown);
}
