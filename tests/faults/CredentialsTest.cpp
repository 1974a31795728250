// The control and the real server page with --users: credentials written in
// the server base travel with the three queries and with the save's post;
// without them nothing is read or saved.
#include "MessageBoxWatcher.h"

#include "widget/CenterListView.h"
#include "widget/VendorCenterPrivate.h"

#include <vendorcenter/EventLog.h>

#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace vendorcenter;

namespace {

const QString kPassword = QStringLiteral("s3cret P\u00e4ss:1");

struct EventLogCapture
{
    QStringList entries;
    EventLogCapture()
    {
        setEventLogSink([this](const QString &entry) { entries << entry; });
    }
    ~EventLogCapture() { setEventLogSink({}); }
};

int positionOf(const CenterListView *list, const QString &id)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->row(i).id == id)
            return i;
    }
    return -1;
}

} // namespace

class CredentialsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(directory_.isValid());

        QProcess hasher;
        hasher.start(QStringLiteral(VENDORCENTER_SERVER_BINARY), {QStringLiteral("--hash-password"), QStringLiteral("clerk")});
        QVERIFY(hasher.waitForStarted(10'000));
        hasher.write(kPassword.toUtf8() + "\n");
        hasher.closeWriteChannel();
        QVERIFY(hasher.waitForFinished(10'000));
        QCOMPARE(hasher.exitCode(), 0);
        QFile users(directory_.filePath(QStringLiteral("users")));
        QVERIFY(users.open(QIODevice::WriteOnly));
        users.write(hasher.readAllStandardOutput());
        users.close();

        server_.setProgram(QStringLiteral(VENDORCENTER_SERVER_BINARY));
        server_.setArguments({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--database"),
                              directory_.filePath(QStringLiteral("db.sqlite")), QStringLiteral("--users"),
                              users.fileName()});
        server_.setStandardErrorFile(QProcess::nullDevice()); // one log line per request
        server_.start();
        QVERIFY(server_.waitForStarted(10'000));
        QByteArray line;
        for (int i = 0; i < 150 && !line.contains('\n'); ++i) {
            server_.waitForReadyRead(100);
            line += server_.readAllStandardOutput();
        }
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)")).match(QString::fromUtf8(line));
        QVERIFY2(match.hasMatch(), line.constData());
        port_ = match.captured(1).toInt();
    }

    void cleanupTestCase()
    {
        server_.terminate();
        if (!server_.waitForFinished(10'000))
            server_.kill();
    }

    void theQueriesCarryTheCredentialsOfTheServerBase()
    {
        Vendor_Center control;
        EventLogCapture log;
        control.LetDataFromDatabase(12, base(QStringLiteral("clerk"), kPassword));

        QVERIFY2(log.entries.isEmpty(), qPrintable(log.entries.join('\n')));
        ControlSurface &ui = surfaceOf(control);
        QVERIFY(ui.lstCenters->count() > 0);
        QVERIFY(positionOf(ui.lstSelectedCenters, QStringLiteral("3")) >= 0);
    }

    void withoutValidCredentialsTheLoadFailsAndShowsNothing_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("none") << QString() << QString();
        QTest::newRow("wrong password") << QStringLiteral("clerk") << QStringLiteral("guess");
        QTest::newRow("unknown user") << QStringLiteral("boss") << kPassword;
    }

    void withoutValidCredentialsTheLoadFailsAndShowsNothing()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        Vendor_Center control;
        EventLogCapture log;
        MessageBoxWatcher boxes;
        control.LetDataFromDatabase(12, user.isEmpty() ? plainBase() : base(user, password));

        QCOMPARE(log.entries,
                 QStringList{"KelvoVendor_Center LetDataFromDatabase : 91: Object variable or With block variable not set"});
        QVERIFY(boxes.seen().isEmpty());
        QCOMPARE(surfaceOf(control).lstCenters->count(), 0);
        QCOMPARE(surfaceOf(control).lstSelectedCenters->count(), 0);
    }

    void theSavesPostCarriesThemTooAndIsRefusedWithoutThem()
    {
        Vendor_Center control;
        EventLogCapture log;
        control.LetDataFromDatabase(12, base(QStringLiteral("clerk"), kPassword));
        control.show();
        QVERIFY(QTest::qWaitForWindowExposed(&control));
        ControlSurface &ui = surfaceOf(control);
        const int center3 = positionOf(ui.lstSelectedCenters, QStringLiteral("3"));
        QVERIFY(center3 >= 0);
        const QString feeBefore = ui.lstSelectedCenters->row(center3).handlingFee();
        QVERIFY(feeBefore != QStringLiteral("9.5"));

        // Refused: the server's answer is shown, the marks stay, nothing changed.
        ui.lstSelectedCenters->setSubItem(center3, ColHandlingFee, QStringLiteral("9.5"));
        ui.lstSelectedCenters->setSubItem(center3, ColDuty, QStringLiteral("1U"));
        privateOf(control).state.serverName = base(QStringLiteral("clerk"), QStringLiteral("guess"));
        {
            MessageBoxWatcher boxes;
            ui.cmdCommit->setEnabled(true);
            QTest::mouseClick(ui.cmdCommit, Qt::LeftButton);
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Credentials are needed for the server page.")});
        }
        QCOMPARE(ui.lstSelectedCenters->row(center3).duty(), QStringLiteral("1U"));
        {
            Vendor_Center reader;
            reader.LetDataFromDatabase(12, base(QStringLiteral("clerk"), kPassword));
            const CenterListView *list = surfaceOf(reader).lstSelectedCenters;
            QCOMPARE(list->row(positionOf(list, QStringLiteral("3"))).handlingFee(), feeBefore);
        }

        // Accepted with the right password: saved once, and the reload shows it.
        privateOf(control).state.serverName = base(QStringLiteral("clerk"), kPassword);
        {
            MessageBoxWatcher boxes;
            ui.cmdCommit->setEnabled(true);
            QTest::mouseClick(ui.cmdCommit, Qt::LeftButton);
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("1 change saved for vendor 12.")});
        }
        const int reloaded = positionOf(ui.lstSelectedCenters, QStringLiteral("3"));
        QVERIFY(reloaded >= 0);
        QCOMPARE(ui.lstSelectedCenters->row(reloaded).handlingFee(), QStringLiteral("9.5"));
        QCOMPARE(ui.lstSelectedCenters->row(reloaded).duty(), QStringLiteral("1"));
        QVERIFY(log.entries.isEmpty());
    }

private:
    QString plainBase() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

    // "http://user:password@127.0.0.1:port", the user and password escaped as an address needs.
    QString base(const QString &user, const QString &password) const
    {
        QUrl url(plainBase());
        url.setUserName(user);
        url.setPassword(password);
        return url.toString(QUrl::FullyEncoded);
    }

    QTemporaryDir directory_;
    QProcess server_;
    int port_ = 0;
};

QTEST_MAIN(CredentialsTest)
#include "CredentialsTest.moc"
