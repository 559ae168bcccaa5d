/*
 * Checks how a later launch hands its URLs to the instance that is already running, over a local
 * socket in a shared folder. The fixture keeps one primary in the test's own thread and records
 * each delivered list. The tests reach it through further in-process instances, through hand-built
 * bytes, or through the real executable as a child process. Because the primary serves from this
 * thread's event loop, waits have to run that loop instead of blocking. The tests start the
 * primary themselves, so they can first change its timeout or put something else at its socket
 * path.
 */
#include "app/SingleInstance.h"

#include "support/RunCoro.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Runs the event loop until `done` holds, failing instead of hanging when it never does.
template <typename Predicate>
bool spinUntil(Predicate done, std::chrono::milliseconds watchdog = 30s)
{
    QEventLoop loop;
    QTimer poll;
    // The condition is polled every 5 ms on the event loop, so sockets and child processes owned
    // by this thread keep making progress between checks.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(5);
    bool expired = false;
    QTimer::singleShot(watchdog, &loop, [&] {
        expired = true;
        loop.quit();
    });
    // Checked once up front, so a condition that already holds returns without entering the loop.
    if (!done())
        loop.exec();
    // The condition gets a last look after the watchdog fires, so one that came true at that very
    // moment still counts as success.
    return !expired || done();
}

QList<QUrl> urls(std::initializer_list<const char *> texts)
{
    QList<QUrl> list;
    for (const char *text : texts)
        list.append(QUrl(QString::fromUtf8(text)));
    return list;
}

QByteArray frame(const QByteArray &payload, std::optional<quint32> announced = std::nullopt)
{
    char length[4];
    qToBigEndian<quint32>(announced.value_or(quint32(payload.size())), length);
    return SingleInstance::frameMagic + QByteArray(length, 4) + payload;
}

using HandOver = SingleInstance::HandOver;

class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        primary.setTimeout(2s);
        // Each delivery is appended as a list of its own, so tests can tell launches apart and see
        // their order; a launch without URLs shows up as an empty list.
        QObject::connect(&primary, &SingleInstance::urlsReceived, [this](QList<QUrl> list) { received.append(list); });
    }

    // Sends raw bytes as a client would and waits until the primary has closed the
    // connection. Returns what the primary answered.
    QByteArray sendRaw(const QByteArray &bytes)
    {
        QLocalSocket client;
        client.connectToServer(primary.socketPath());
        EXPECT_TRUE(client.waitForConnected(5000));
        QByteArray answer;
        QObject::connect(&client, &QLocalSocket::readyRead, [&] { answer += client.readAll(); });
        client.write(bytes);
        client.flush();
        // The primary lives in this same thread, so it can only accept, read and answer while the
        // loop spins. The wait ends when the primary closes the connection, which for an
        // incomplete message depends on its timeout.
        EXPECT_TRUE(spinUntil([&] { return client.state() == QLocalSocket::UnconnectedState; }));
        return answer + client.readAll();
    }

    // Declared before `primary`, whose initialiser needs the folder's path; members are built in
    // declaration order.
    QTemporaryDir folder;
    SingleInstance primary{QStringLiteral("voxtide"), folder.path()};
    QList<QList<QUrl>> received;
};

TEST_F(SingleInstanceTest, LaterInstancesHandTheirURLsToTheFirstInOrder)
{
    ASSERT_EQ(primary.start(), SingleInstance::Role::primary) << primary.errorString().toStdString();
    EXPECT_EQ(primary.start(), SingleInstance::Role::primary) << "the role is settled once";

    // The third launch carries no URLs, yet it must still be delivered, so three lists are
    // expected, the last one empty.
    const QList<QList<QUrl>> launches = {
        urls({"voxtide://oauth/callback?code=x&state=y", "voxtide://recording/r1?t=12"}),
        urls({"voxtide://oauth/callback?code=%2B%20z&state=%C3%A9"}),
        {},
    };
    for (const QList<QUrl> &launch : launches) {
        SingleInstance secondary(QStringLiteral("voxtide"), folder.path());
        ASSERT_EQ(secondary.start(), SingleInstance::Role::secondary) << secondary.errorString().toStdString();
        EXPECT_EQ(runCoro(secondary.sendToPrimary(launch)), HandOver::delivered);
        EXPECT_EQ(runCoro(secondary.sendToPrimary(launch)), HandOver::unreachable) << "one message per launch";
    }
    ASSERT_TRUE(spinUntil([&] { return received.size() == launches.size(); }));
    EXPECT_EQ(received, launches);
    // Compared in encoded form because the escapes matter: if %2B were decoded to a plus sign on
    // the way, a form-style reader would take it for a space.
    EXPECT_EQ(received[1][0].toEncoded(), launches[1][0].toEncoded()) << "the URL arrives byte for byte";

    SingleInstance other(QStringLiteral("voxtide-other"), folder.path());
    EXPECT_EQ(other.start(), SingleInstance::Role::primary) << "another name is another instance";
    EXPECT_EQ(runCoro(primary.sendToPrimary({})), HandOver::unreachable) << "a primary has nobody to send to";
}

TEST_F(SingleInstanceTest, OnlyVoxtideURLsArePassedOn)
{
    ASSERT_EQ(primary.start(), SingleInstance::Role::primary);
    const QByteArray payload = R"(["https://evil.test/?code=1","VOXTIDE://oauth/callback?code=a","file:///etc/passwd",)"
                               R"("not a url ::: at all","","voxtide:x"])";
    // Entries that are filtered out do not spoil the message: it is still acknowledged with the
    // single byte.
    EXPECT_EQ(sendRaw(frame(payload)), QByteArray(1, SingleInstance::acknowledgement));
    ASSERT_TRUE(spinUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received[0], urls({"voxtide://oauth/callback?code=a", "voxtide:x"}));
}

TEST_F(SingleInstanceTest, MalformedAndOversizedMessagesAreDroppedWithoutHarm)
{
    // Cases that send too little end only when the primary gives up waiting, so a short timeout
    // keeps them quick.
    primary.setTimeout(300ms);
    ASSERT_EQ(primary.start(), SingleInstance::Role::primary);
    const QByteArray valid = R"(["voxtide://oauth/callback?code=a"])";
    // Each case breaks one rule of the frame or its JSON, and the whole message is dropped, even
    // when a complete valid frame comes first. The half-way case announces 35 payload bytes but
    // sends 32.
    const std::pair<const char *, QByteArray> cases[] = {
        {"wrong magic", "HELLO" + valid},
        {"announces more than the limit", frame(valid, quint32(SingleInstance::maxMessageBytes + 1))},
        {"announces 4 GiB", frame(valid, 0xFFFFFFFFu)},
        {"a real oversized body", frame(QByteArray(SingleInstance::maxMessageBytes + 10, 'a'))},
        {"not JSON", frame("voxtide://oauth/callback?code=a")},
        {"an object, not a list", frame(R"({"urls":["voxtide://a"]})")},
        {"a number in the list", frame(R"(["voxtide://a",5])")},
        {"bytes after the message", frame(valid) + "x"},
        {"a second message", frame(valid) + frame(valid)},
        {"stops half way and stays silent", frame(valid).chopped(3)},
        {"only part of the header", SingleInstance::frameMagic.left(2)},
        {"nothing at all", {}},
    };
    for (const auto &[name, bytes] : cases)
        EXPECT_EQ(sendRaw(bytes), QByteArray()) << name << ": no acknowledgement";
    EXPECT_TRUE(received.isEmpty());

    // Too large to send at all: refused on the sending side.
    QList<QUrl> many;
    // Each URL has at least 70 characters, so 2000 of them come to more than 140,000 bytes, well
    // above the 64 KB a handover may carry.
    for (int i = 0; i < 2000; ++i)
        many.append(QUrl(QStringLiteral("voxtide://oauth/callback?code=%1").arg(QString(40, u'c'))));
    EXPECT_FALSE(SingleInstance::encodeMessage(many));
    SingleInstance tooMuch(QStringLiteral("voxtide"), folder.path());
    ASSERT_EQ(tooMuch.start(), SingleInstance::Role::secondary);
    EXPECT_EQ(runCoro(tooMuch.sendToPrimary(many)), HandOver::tooLarge);

    // The primary still serves the next launch.
    SingleInstance next(QStringLiteral("voxtide"), folder.path());
    ASSERT_EQ(next.start(), SingleInstance::Role::secondary);
    EXPECT_EQ(runCoro(next.sendToPrimary(urls({"voxtide://oauth/callback?code=b"}))), HandOver::delivered);
    ASSERT_TRUE(spinUntil([&] { return !received.isEmpty(); }));
    // Comparing the whole record also proves that none of the rejected messages was delivered
    // late.
    EXPECT_EQ(received, QList<QList<QUrl>>{urls({"voxtide://oauth/callback?code=b"})});
}

TEST_F(SingleInstanceTest, TheSocketIsPrivateToItsOwner)
{
    ASSERT_EQ(primary.start(), SingleInstance::Role::primary);
    struct stat info {};
    // lstat does not follow links, so a symbolic link at this path would fail the socket check
    // instead of passing for its target.
    ASSERT_EQ(::lstat(QFile::encodeName(primary.socketPath()).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Nothing Qt may have left beside it while making the socket.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("voxtide.socket")});

    QTemporaryDir shared;
    // Qt's permission flags are hexadecimal digits, not octal: 0x7777 gives read, write and
    // execute to owner, user, group and others, replacing the private mode of a temporary folder.
    ASSERT_TRUE(QFile::setPermissions(shared.path(), QFileDevice::Permissions(0x7777)));
    SingleInstance exposed(QStringLiteral("voxtide"), shared.path());
    EXPECT_EQ(exposed.start(), SingleInstance::Role::failed) << "a folder others can write to is refused";
    EXPECT_FALSE(exposed.errorString().isEmpty());
    EXPECT_FALSE(QFile::exists(QDir(shared.path()).filePath(QStringLiteral("voxtide.socket"))));
}

TEST_F(SingleInstanceTest, ASocketLeftByACrashedPrimaryIsReplaced)
{
    // What a primary that died leaves behind: a socket file nobody listens on.
    const QByteArray path = QFile::encodeName(QDir(folder.path()).filePath(QStringLiteral("voxtide.socket")));
    // bind creates the socket file and close does not remove it. Without a listener, connecting to
    // it is refused, which is how a leftover differs from a running primary.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, so that at least one zero byte of the zero-initialised address remains to end
    // the path.
    ASSERT_LT(size_t(path.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(QString::fromLocal8Bit(path)));

    ASSERT_EQ(primary.start(), SingleInstance::Role::primary) << primary.errorString().toStdString();
    SingleInstance secondary(QStringLiteral("voxtide"), folder.path());
    ASSERT_EQ(secondary.start(), SingleInstance::Role::secondary);
    EXPECT_EQ(runCoro(secondary.sendToPrimary(urls({"voxtide://oauth/callback?code=c"}))), HandOver::delivered);
    EXPECT_TRUE(spinUntil([&] { return received.size() == 1; }));
}

class VoxtideSecondLaunch : public SingleInstanceTest
{
protected:
    // Runs the app as a later launch with `argument`, its runtime folder being ours.
    void launch(const QString &argument)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child looks for the socket in its runtime folder, so this leads it to the fixture's.
        // The loopback API address and the offscreen platform keep it away from a real service and
        // a display.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
        environment.insert(QStringLiteral("VOXTIDE_SKIP_SCHEME_REGISTRATION"), QStringLiteral("1"));
        environment.insert(QStringLiteral("VOXTIDE_API_URL"), QStringLiteral("http://127.0.0.1:9/api"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        app.setProcessEnvironment(environment);
        app.start(QStringLiteral(VOXTIDE_EXECUTABLE), {argument});
        ASSERT_TRUE(app.waitForStarted(30000));
        // Our primary must keep serving while the child runs, so wait on the event loop.
        ASSERT_TRUE(spinUntil([&] { return app.state() == QProcess::NotRunning; }, 60s));
        // Both streams are joined, so a check that a text is absent covers everything the child
        // printed.
        output = app.readAllStandardOutput() + app.readAllStandardError();
    }

    QProcess app;
    QByteArray output;
};

TEST_F(VoxtideSecondLaunch, HandsTheBrowserCallbackToTheRunningInstanceAndExits)
{
    ASSERT_EQ(primary.start(), SingleInstance::Role::primary);
    launch(QStringLiteral("voxtide://oauth/callback?code=x&state=y"));
    // Checked apart from the exit code, which means nothing if the child crashed.
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0) << output.toStdString();
    ASSERT_TRUE(spinUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, QList<QList<QUrl>>{urls({"voxtide://oauth/callback?code=x&state=y"})});
    // The callback's code is a sign-in credential and must not end up in the child's output.
    EXPECT_FALSE(output.contains("code=x")) << output.toStdString();
}

TEST_F(VoxtideSecondLaunch, FailsLoudlyWhenTheRunningInstanceDoesNotAnswer)
{
    // Something listens where the primary should, but never acknowledges.
    QLocalServer mute;
    // Gives the socket owner-only access, like the real one. The fixture's primary is never
    // started here, so the path is free for this listener.
    mute.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(mute.listen(QDir(folder.path()).filePath(QStringLiteral("voxtide.socket"))));
    launch(QStringLiteral("voxtide://oauth/callback?code=x&state=y"));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    // The child must report failure here; it may neither claim delivery nor take over as primary
    // while something is listening.
    EXPECT_EQ(app.exitCode(), 1);
    EXPECT_TRUE(output.contains("could not reach the Voxtide that is already running")) << output.toStdString();
    EXPECT_FALSE(output.contains("code=x")) << output.toStdString();
}

// A link longer than a handover may carry is refused for what it is, not as an
// unreachable instance; the running one is unaffected.
TEST_F(VoxtideSecondLaunch, SaysWhenALinkIsTooLongToHandOver)
{
    ASSERT_EQ(primary.start(), SingleInstance::Role::primary);
    // The 102,400 filler characters exceed the 64 KB handover limit but still fit in one Linux
    // command-line argument, which may hold 128 KB.
    launch(QStringLiteral("voxtide://recording/r1?note=") + QString(100 * 1024, u'a'));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 1);
    EXPECT_TRUE(output.contains("the link is too long to hand to the Voxtide that is already running (at most 64 KB)"))
        << output.toStdString();
    EXPECT_FALSE(output.contains("could not reach")) << output.toStdString();
    EXPECT_TRUE(received.isEmpty());
}

} // namespace
