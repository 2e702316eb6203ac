#include "data/store/Database.h"
#include "data/store/ServerAddress.h"
#include "data/store/ServerStore.h"
#include "data/store/ServerWatch.h"
#include "tests/TestStore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// Whether a message for the user holds English words (libpq's, Qt's):
// Latin words other than those of source (the address, the names given).
bool hasEnglish(const QString& text, const QString& source = {})
{
    QRegularExpressionMatchIterator words =
        QRegularExpression(QStringLiteral("[A-Za-z]{4,}")).globalMatch(text);
    while (words.hasNext())
        if (!source.contains(words.next().captured(), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

// What only the server store has: its addresses, and the database it finds
// there (made, refused, missing).
class TestServerStore : public QObject
{
    Q_OBJECT
private slots:
    void addresses_data();
    void addresses();
    void findsItsDatabase_data();
    void findsItsDatabase();
    void failuresInChinese_data();
    void failuresInChinese();
    void unreachableServerNamed_data();
    void unreachableServerNamed();
    // On the cluster that may be stopped (the safety run).
    void serverGoneUnderTheCommand_data();
    void serverGoneUnderTheCommand();
    void reportedCommitsSurviveAnImmediateStop();

private:
    // The cluster's script, or empty (and the case skipped) outside the safety run.
    QString safetyScript();
    bool cluster(const QString& command);
    void startCli(QProcess& p, const QStringList& args);
    QString cli(const QStringList& args, int* exitCode, QString* err = nullptr, int timeoutMs = 60000);

    QTemporaryDir m_runtime; // the commands' XDG_RUNTIME_DIR, so Qt has nothing to say about it
};

void TestServerStore::addresses_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("shown"); // display(); empty: refused
    QTest::addColumn<QString>("refusal");
    QTest::newRow("full") << "postgresql://王:密@db.shop:6543/waybill"
                          << "db.shop" << 6543 << "waybill"
                          << "王"
                          << "服务器 王@db.shop:6543/waybill"
                          << "";
    QTest::newRow("socket") << "postgresql:///book?host=/run/postgresql"
                            << "/run/postgresql" << 0 << "book"
                            << ""
                            << "服务器 /run/postgresql/book"
                            << "";
    QTest::newRow("short scheme") << "postgres://h/d"
                                  << "h" << 0 << "d"
                                  << ""
                                  << "服务器 h/d"
                                  << "";
    auto refused = [](const char* name, const char* uri, const char* why) {
        QTest::newRow(name) << uri << "" << 0 << ""
                            << ""
                            << "" << why;
    };
    refused("no database", "postgresql://h:5432/", "没有给出数据库名");
    refused("bad port option", "postgresql://h/d?port=70000", "端口“70000”无效");
    refused("port out of range", "postgresql://王:密@h:99999/d", "端口“99999”无效");
    refused("port not a number", "postgresql://h:54x2/d", "端口“54x2”无效");
    refused("space in host", "postgresql://王:密@db shop:5432/d", "主机名“db shop”无效");
    refused("unclosed IPv6 bracket", "postgresql://[::1/d", "主机名");
    refused("unknown option", "postgresql://h/d?sslmode=x", "不支持参数 sslmode");
    refused("timeout not a number", "postgresql://h/d?connect_timeout=soon", "连接超时“soon”无效");
}

void TestServerStore::addresses()
{
    QFETCH(QString, uri);
    QFETCH(QString, shown);
    ServerAddress a;
    QString error;
    QVERIFY(ServerAddress::isServer(uri));
    QCOMPARE(ServerAddress::parse(uri, &a, &error), !shown.isEmpty());
    if (shown.isEmpty()) {
        QFETCH(QString, refusal);
        QVERIFY2(error.contains(refusal), qPrintable(error));
        // In Chinese, and without the password.
        QVERIFY2(!hasEnglish(error, uri) && !error.contains(QStringLiteral("密")), qPrintable(error));
        return;
    }
    QTEST(a.host, "host");
    QTEST(a.port, "port");
    QTEST(a.database, "database");
    QTEST(a.user, "user");
    QCOMPARE(a.display(), shown);
    // Written again, it reads the same, the password only when asked for.
    ServerAddress again;
    QVERIFY(ServerAddress::parse(a.uri(true), &again, &error));
    QCOMPARE(again.uri(true), a.uri(true));
    QVERIFY(!ServerAddress::displayLocation(uri).contains(QStringLiteral("密")));
}

void TestServerStore::findsItsDatabase_data()
{
    QTest::addColumn<QString>("before");  // what the database holds beforehand
    QTest::addColumn<QString>("refusal"); // empty: opened
    QTest::newRow("empty: made") << ""
                                 << "";
    QTest::newRow("another program's inr") << "CREATE TABLE inr (x integer)"
                                           << "不是本程序的数据库";
    QTest::newRow("a view named outr") << "CREATE VIEW outr AS SELECT 1 AS x"
                                       << "不是普通的数据表";
    QTest::newRow("the user's own schema: made there") << "CREATE SCHEMA waybill"
                                                       << "";
    QTest::newRow("missing database") << "DROP DATABASE"
                                      << "没有这个数据库";
}

void TestServerStore::findsItsDatabase()
{
    QFETCH(QString, before);
    QFETCH(QString, refusal);
    const QString why = TestStore::unavailable();
    if (!TestStore::serverRun() || !why.isEmpty())
        QSKIP(why.isEmpty() ? "needs the server (the server run)" : qPrintable(why));
    QString uri = TestStore::freshServerDatabase();
    if (before == QLatin1String("DROP DATABASE")) {
        uri.replace(QStringLiteral("@/t"), QStringLiteral("@/none_t"));
    } else if (!before.isEmpty()) {
        Database setup;
        // Not through open(): that would make the program's tables.
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("raw"));
        ServerAddress a;
        QVERIFY(ServerAddress::parse(uri, &a, nullptr));
        raw.setHostName(a.host);
        raw.setUserName(a.user);
        raw.setDatabaseName(a.database);
        QVERIFY(raw.open());
        QVERIFY(QSqlQuery(raw).exec(before));
        raw.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    Database db;
    QString error;
    QCOMPARE(db.open(uri, &error), refusal.isEmpty());
    if (!refusal.isEmpty()) {
        QVERIFY2(error.contains(refusal), qPrintable(error));
        return;
    }
    QVERIFY(db.isServer());
    QVERIFY(db.hasTable(QStringLiteral("inr")) && db.hasTable(QStringLiteral("printlog")));
    // "序号" numbers itself; outr's rows have their hidden key.
    QVERIFY(db.exec(QStringLiteral("INSERT INTO inr (姓名) VALUES ('甲'), ('乙')")));
    QSqlQuery q(db.db());
    QVERIFY(q.exec(QStringLiteral("SELECT \"序号\" FROM inr ORDER BY 1")) && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    QStringList columns;
    QVERIFY(db.columns(QStringLiteral("outr"), &columns, &error));
    QVERIFY(!columns.contains(QStringLiteral("_rowid_")));
}

// libpq's words for a failure, and the server's codes, as the user reads them.
void TestServerStore::failuresInChinese_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("said");
    QTest::newRow("no server on the socket")
        << ""
        << "connection to server on socket \"/tmp/x/.s.PGSQL.5432\" failed: No such file or directory\n"
           "\tIs the server running locally and accepting connections on that socket?"
        << "没有运行";
    QTest::newRow("refused") << ""
                             << "connection to server at \"127.0.0.1\", port 1 failed: Connection refused"
                             << "连接被拒绝";
    QTest::newRow("unknown host")
        << ""
        << "could not translate host name \"nohost\" to address: Name or service not known"
        << "找不到这个主机名";
    QTest::newRow("connect timeout") << ""
                                     << "timeout expired"
                                     << "没有回应";
    QTest::newRow("fast shutdown") << ""
                                   << "FATAL:  terminating connection due to administrator command\n"
                                      "server closed the connection unexpectedly"
                                   << "已停止";
    QTest::newRow("shutdown code") << "57P01"
                                   << "terminating connection due to administrator command"
                                   << "已停止";
    QTest::newRow("starting up") << "57P03"
                                 << "the database system is starting up"
                                 << "正在启动或关闭";
    QTest::newRow("connection lost") << ""
                                     << "server closed the connection unexpectedly\n\tThis probably means …"
                                     << "连接断开了";
    QTest::newRow("statement timeout") << "57014"
                                       << "canceling statement due to statement timeout"
                                       << "已取消";
    QTest::newRow("wrong password") << ""
                                    << "FATAL:  password authentication failed for user \"w\""
                                    << "拒绝登录";
}

void TestServerStore::failuresInChinese()
{
    QFETCH(QString, state);
    QFETCH(QString, words);
    QFETCH(QString, said);
    const QString sentence = ServerStore::describe(state, words);
    QVERIFY2(sentence.contains(said), qPrintable(sentence));
    QVERIFY2(!hasEnglish(sentence), qPrintable(sentence));
}

// A server that is not there, as the program reports it on opening: where
// it was looked for, in Chinese, no password.
void TestServerStore::unreachableServerNamed_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("why");
    QTest::newRow("socket folder without a server")
        << "postgresql://waybill:secret@/waybill?host=/nonexistent-waybill"
        << "本机套接字 /nonexistent-waybill（端口 5432）"
        << "没有运行";
    QTest::newRow("port nobody listens on") << "postgresql://waybill:secret@127.0.0.1:1/waybill"
                                            << "127.0.0.1:1"
                                            << "连接被拒绝";
}

void TestServerStore::unreachableServerNamed()
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        QSKIP("Qt's PostgreSQL driver (libqt6sql6-psql) absent");
    QFETCH(QString, uri);
    QFETCH(QString, where);
    QFETCH(QString, why);
    Database db;
    QString error;
    QVERIFY(!db.open(uri, &error));
    QVERIFY2(error.contains(where) && error.contains(why), qPrintable(error));
    QVERIFY2(!hasEnglish(error, uri) && !error.contains(QStringLiteral("secret")), qPrintable(error));
}

QString TestServerStore::safetyScript()
{
    return qEnvironmentVariable("WAYBILL_TEST_SAFE_SCRIPT");
}

bool TestServerStore::cluster(const QString& command)
{
    return QProcess::execute(QStringLiteral("bash"), {safetyScript(), command, TestStore::serverSocket()}) ==
           0;
}

void TestServerStore::startCli(QProcess& p, const QStringList& args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(WAYBILL_CLI), args);
}

QString TestServerStore::cli(const QStringList& args, int* exitCode, QString* err, int timeoutMs)
{
    QProcess p;
    startCli(p, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        *exitCode = -1;
    } else {
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

#define WAYBILL_REQUIRE_SAFETY_RUN()                                                                         \
    do {                                                                                                     \
        const QString why = TestStore::unavailable();                                                        \
        if (!why.isEmpty())                                                                                  \
            QSKIP(qPrintable(why));                                                                          \
        if (safetyScript().isEmpty())                                                                        \
            QSKIP("stops the server: only on the cluster of the safety run");                                \
    } while (false)

// The server frozen (SIGSTOP on all its processes) or stopped at once while
// a command waits for it: the command ends within the watch's bound,
// non-zero, saying in Chinese what happened (not to check the network) and
// nothing in English (the driver's warnings, the server's notices). Once
// the server is back, the next command works.
void TestServerStore::serverGoneUnderTheCommand_data()
{
    QTest::addColumn<QString>("what");        // the cluster script's command
    QTest::addColumn<QString>("command");     // what waybill-cli runs: add a recipient, or import
    QTest::addColumn<QString>("lockedTable"); // where its statement waits
    QTest::addColumn<QString>("said");
    QTest::newRow("frozen") << "freeze"
                            << "parse-address"
                            << "inr"
                            << "没有回应";
    QTest::newRow("stopped at once") << "crash"
                                     << "parse-address"
                                     << "inr"
                                     << "已停止或正在重启";
    // Its transaction can't be rolled back, which the driver would say in English.
    QTest::newRow("stopped at once inside a transaction") << "crash"
                                                          << "import"
                                                          << "excel"
                                                          << "已停止或正在重启";
}

void TestServerStore::serverGoneUnderTheCommand()
{
    WAYBILL_REQUIRE_SAFETY_RUN();
    QFETCH(QString, what);
    QFETCH(QString, command);
    QFETCH(QString, lockedTable);
    QFETCH(QString, said);
    const QString uri = TestStore::freshServerDatabase();
    Database holder;
    QString error;
    QVERIFY2(holder.open(uri, &error), qPrintable(error));
    QStringList args{QStringLiteral("--db"), uri, QStringLiteral("parse-address"), QStringLiteral("--add"),
                     QStringLiteral("张三 13800138000 河南省郑州市金水区花园路12号")};
    if (command == QLatin1String("import")) {
        // A workbook of the program's own, to import.
        const QString list = m_runtime.filePath(QStringLiteral("list.xlsx"));
        int rc = 0;
        cli(args, &rc);
        QCOMPARE(rc, 0);
        cli({QStringLiteral("--db"), uri, QStringLiteral("export"), list, QStringLiteral("--force")}, &rc,
            &error);
        QVERIFY2(rc == 0, qPrintable(error));
        args = QStringList{QStringLiteral("--db"), uri, QStringLiteral("import"), list};
    }
    // The command's statement waits behind this lock, so it is inside a
    // statement when the server goes.
    QSqlDatabase raw = holder.db();
    QVERIFY(raw.transaction());
    QVERIFY(holder.exec(QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(lockedTable)));
    QProcess process;
    startCli(process, args);
    QVERIFY(process.waitForStarted());
    // Asked outside the lock's transaction, which sees one picture of the
    // server's activity only.
    Database observer;
    QVERIFY(observer.open(uri, &error));
    auto waiting = [&] {
        QSqlQuery q(observer.db());
        return q.exec(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE application_name = 'waybill' "
                                     "AND wait_event_type = 'Lock'")) &&
               q.next();
    };
    QTRY_VERIFY_WITH_TIMEOUT(waiting(), 20000);
    QVERIFY(cluster(what));
    const auto thaw = [&] {
        if (what == QLatin1String("freeze"))
            cluster(QStringLiteral("thaw"));
    };
    auto thawOnFailure = qScopeGuard(thaw);
    QElapsedTimer clock;
    clock.start();
    const int bound = (ServerWatch::kCheckSeconds + ServerWatch::kAnswerSeconds + 10) * 1000;
    const bool ended = process.waitForFinished(bound);
    const qint64 took = clock.elapsed();
    thawOnFailure.dismiss();
    thaw();
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    QVERIFY2(ended, qPrintable(QStringLiteral("still waiting after %1 ms").arg(took)));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(process.exitCode() != 0, qPrintable(err));
    QVERIFY2(err.contains(said), qPrintable(err));
    // "Excel" is the program's own word for the imported list.
    QVERIFY2(!hasEnglish(err, args.join(u' ') + QStringLiteral(" Excel")), qPrintable(err));
    qInfo("reported after %lld ms", took);
    raw.rollback();
    int rc = 0;
    cli({QStringLiteral("--db"), uri, QStringLiteral("parse-address"), QStringLiteral("--add"),
         QStringLiteral("李四 13900139000 北京市海淀区中关村大街1号")},
        &rc, &error);
    QVERIFY2(rc == 0, qPrintable(error));
}

// Every commit a command reported is there after the server was stopped at
// once (as a power cut would stop it) and started again. The stop follows
// the last report within milliseconds: what pg_ctl's immediate mode sends
// (SIGQUIT to the postmaster), sent at once, before the server's WAL writer
// comes round (a cluster without synchronous commit loses those commits).
void TestServerStore::reportedCommitsSurviveAnImmediateStop()
{
    WAYBILL_REQUIRE_SAFETY_RUN();
    const QString uri = TestStore::freshServerDatabase();
    {
        Database db;
        QVERIFY(db.open(uri, nullptr));
    }
    // A few rounds: a lost commit is one of the last of a round.
    const int rounds = 5;
    const int n = 12;
    int reported = 0;
    for (int round = 0; round < rounds; ++round) {
        QFile pidFile(TestStore::serverSocket() + QStringLiteral("/data/postmaster.pid"));
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const pid_t postmaster = pid_t(pidFile.readLine().trimmed().toLongLong());
        QVERIFY(postmaster > 0);
        int inRound = 0;
        QList<QProcess*> commands;
        for (int i = 0; i < n; ++i) {
            auto* p = new QProcess(this);
            connect(p, &QProcess::readyReadStandardOutput, this, [p, &inRound, postmaster] {
                if (p->readAllStandardOutput().contains("已添加收件人") && ++inRound == n)
                    ::kill(postmaster, SIGQUIT);
            });
            startCli(*p,
                     {QStringLiteral("--db"), uri, QStringLiteral("parse-address"), QStringLiteral("--add"),
                      QStringLiteral("收件%1 1380013%2 河南省郑州市金水区花园路%1号").arg(i).arg(1000 + i)});
            commands << p;
        }
        for (QProcess* p : commands) {
            p->waitForFinished(60000);
            delete p;
        }
        QVERIFY(cluster(QStringLiteral("crash")));
        QCOMPARE(inRound, n);
        reported += inRound;
        Database db;
        QString error;
        QVERIFY2(db.open(uri, &error, false), qPrintable(error));
        QSqlQuery q(db.db());
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM inr")) && q.next());
        QCOMPARE(q.value(0).toInt(), reported);
    }
}

QTEST_GUILESS_MAIN(TestServerStore)
#include "test_server_store.moc"
