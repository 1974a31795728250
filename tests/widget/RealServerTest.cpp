// The control against the real server page, with its demo database and a
// users file: credentials written in the server base travel with every
// request, and a user's whole session reaches the database.
#include "ControlDriver.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <map>

using C = ControlDriver;

namespace {

const QString kPassword = QStringLiteral("s3cret P\u00e4ss:1");

// CenterID -> "fee duty" of a vendor's cross-references.
std::map<int, QString> crossReferences(const QString &databasePath)
{
    std::map<int, QString> result;
    sqlite3 *db = nullptr;
    sqlite3_stmt *query = nullptr;
    if (sqlite3_open_v2(databasePath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, "SELECT CenterID, CenterHandlingFee, DutyBrokerageFee FROM VendorCenterCrossReference "
                                  "WHERE VendorID = 12", -1, &query, nullptr) == SQLITE_OK) {
        while (sqlite3_step(query) == SQLITE_ROW)
            result[sqlite3_column_int(query, 0)] = QStringLiteral("%1 %2").arg(sqlite3_column_double(query, 1)).arg(sqlite3_column_int(query, 2));
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    return result;
}

} // namespace

class RealServerTest : public QObject
{
    Q_OBJECT

    QTemporaryDir directory_;
    QProcess server_;
    QString plainBase_;

    // "http://user:password@127.0.0.1:port", escaped as an address needs.
    QString base(const QString &user, const QString &password) const
    {
        QUrl url(plainBase_);
        url.setUserName(user);
        url.setPassword(password);
        return url.toString(QUrl::FullyEncoded);
    }

private slots:
    void initTestCase()
    {
        QProcess hasher;
        hasher.start(VENDORCENTER_SERVER_BINARY, {"--hash-password", "clerk"});
        hasher.write(kPassword.toUtf8() + "\n");
        hasher.closeWriteChannel();
        QVERIFY(hasher.waitForFinished(10'000) && hasher.exitCode() == 0);
        QFile users(directory_.filePath("users"));
        QVERIFY(users.open(QIODevice::WriteOnly));
        users.write(hasher.readAllStandardOutput());
        users.close();
        server_.setStandardErrorFile(QProcess::nullDevice()); // one log line per request
        server_.start(VENDORCENTER_SERVER_BINARY, {"--listen", "127.0.0.1:0", "--database", directory_.filePath("demo.sqlite"),
                                                   "--users", users.fileName()});
        QVERIFY(server_.waitForReadyRead(20'000));
        const QRegularExpressionMatch match =
            QRegularExpression("listening on (http://127\\.0\\.0\\.1:\\d+)").match(QString::fromUtf8(server_.readLine()));
        QVERIFY(match.hasMatch());
        plainBase_ = match.captured(1);
    }

    void cleanupTestCase()
    {
        server_.terminate();
        server_.waitForFinished(10'000);
    }

    // The labels count what the demo vendor holds; markup in names arrives whole.
    void theDemoVendorLoads()
    {
        C d;
        d.control.LetDataFromDatabase(12, base("clerk", kPassword));
        QVERIFY2(d.log.isEmpty(), qPrintable(d.log.join('\n')));
        const int active = d.centers()->model()->rowCount();
        const int selected = d.chosen()->model()->rowCount();
        QVERIFY(active > 0 && selected > 0);
        QCOMPARE(d.text("lblAllVendors"), QStringLiteral("Non Selected Active Centers (%1):").arg(active));
        QCOMPARE(d.text("lblSelVendors"), QStringLiteral("Selected Centers (%1):").arg(selected));
        QStringList names;
        for (QAbstractItemView *list : {d.centers(), d.chosen()}) {
            for (const QString &id : d.ids(list))
                names << d.cell(list, id, C::Name);
        }
        QVERIFY(names.contains("Smith & Sons <North>"));
    }

    void withoutValidCredentialsNothingLoads_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("none") << QString() << QString();
        QTest::newRow("wrong password") << "clerk" << "guess";
        QTest::newRow("unknown user") << "boss" << kPassword;
    }

    void withoutValidCredentialsNothingLoads()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        C d;
        d.control.LetDataFromDatabase(12, user.isEmpty() ? plainBase_ : base(user, password));
        QCOMPARE(d.log, QStringList{loadFailure("91: Object variable or With block variable not set")});
        QVERIFY(d.boxes.seen().isEmpty());
        QCOMPARE(d.centers()->model()->rowCount() + d.chosen()->model()->rowCount(), 0);
    }

    // Center 7 in, center 3 out, center 9's fee to 7.5 %: the database holds
    // exactly that, and the reloaded lists carry no marks.
    void aSessionReachesTheDatabase()
    {
        const QString database = directory_.filePath("demo.sqlite");
        std::map<int, QString> expected = crossReferences(database);
        QVERIFY(expected.count(3) && expected.count(9) && !expected.count(7));
        C d;
        d.control.LetDataFromDatabase(12, base("clerk", kPassword));
        QVERIFY(d.show());
        d.clickRow(d.centers(), "7");
        d.click("cmdAdd");
        d.clickRow(d.chosen(), "3");
        d.click("cmdDelete");
        d.clickRow(d.chosen(), "9");
        d.saveFee("7.5");
        d.click("cmdCommit");
        QVERIFY2(d.log.isEmpty(), qPrintable(d.log.join('\n')));
        QCOMPARE(d.boxes.texts(), QStringList{"3 changes saved for vendor 12."});
        QCOMPARE(d.boxes.seen().first().title, "Vendor Center Cross Reference");
        expected.erase(3);
        expected[7] = "0.08 1";
        expected[9] = "0.075 " + expected[9].section(' ', 1);
        QVERIFY(crossReferences(database) == expected);
        QCOMPARE(d.cell(d.chosen(), "9", C::Fee), "7.5");
        for (QAbstractItemView *list : {d.centers(), d.chosen()}) {
            for (const QString &id : d.ids(list))
                QVERIFY2(QStringList({"0", "1"}).contains(d.cell(list, id, C::Duty)), qPrintable(id));
        }
        QVERIFY(!d.enabled("cmdCommit"));
    }

    // Credentials reach the page as Basic authorization on the queries and the post.
    void credentialsTravelWithEveryRequest()
    {
        C d;
        d.page.serveVendor(12, 0, {}, {{"5", "Five", "0.01", "1"}});
        const QString withCredentials = d.page.baseUrl().replace("http://", "http://clerk:p%40ss%20word@");
        d.control.LetDataFromDatabase(12, withCredentials);
        QVERIFY(d.show());
        d.doubleClickRow(d.chosen(), "5");
        d.control.SaveToDatabase();
        QCOMPARE(d.page.requests().size(), 4);
        for (const FakeServerPage::Request &request : d.page.requests())
            QCOMPARE(request.header("Authorization"), "Basic " + QByteArray("clerk:p@ss word").toBase64());
    }
};

QTEST_MAIN(RealServerTest)
#include "RealServerTest.moc"
