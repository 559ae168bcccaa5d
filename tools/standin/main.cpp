// The stand-in back end as a program of its own, for demos and end-to-end runs: it serves
// on 127.0.0.1 until SIGTERM or SIGINT.
#include "standin/StandInLibrarySeed.h"
#include "standin/StandInRoutes.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler writes to end 1 and the event loop reads from end 0. It is global because a signal
// handler is passed nothing but the signal number.
int signalPipe[2] = {-1, -1};

// Runs in signal context: only async-signal-safe calls. The event loop reads the byte.
void onTerminationSignal(int)
{
    // Only the arrival of a byte matters; its value is never looked at.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

bool installTerminationHandlers()
{
    // The sockets must exist before the handlers are installed, otherwise an early signal would be
    // written to descriptor -1 and lost.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // Lets system calls that a signal interrupts resume where the system supports it, instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("voxtide-standin"));
    QLoggingCategory::setFilterRules(QStringLiteral("voxtide.standin.info=true"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in back end on 127.0.0.1 for tests and demos."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on; 0 lets the system choose."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption prefixOption(QStringLiteral("api-prefix"),
                                          QStringLiteral("Path prefix of the REST API."), QStringLiteral("P"),
                                          QStringLiteral("/api"));
    const QCommandLineOption tokenOption(QStringLiteral("accept-token"),
                                         QStringLiteral("Accept TOKEN as a bearer token of account SUBJECT (repeatable)."),
                                         QStringLiteral("TOKEN=SUBJECT"));
    const QCommandLineOption seedOption(
        QStringLiteral("seed-library"),
        QStringLiteral("Give account SUBJECT a large library: 12 courses, 1,000 recordings, 2,000 notes (repeatable)."),
        QStringLiteral("SUBJECT"));
    const QCommandLineOption lecturesOption(
        QStringLiteral("seed-lectures"),
        QStringLiteral("Give account SUBJECT COUNT plain lectures, one an hour, in no course (repeatable)."),
        QStringLiteral("SUBJECT=COUNT"));
    parser.addOption(portOption);
    parser.addOption(lecturesOption);
    parser.addOption(prefixOption);
    parser.addOption(tokenOption);
    parser.addOption(seedOption);
    // Ends the process by itself for --help and for unknown options, so the code below sees only
    // options that parsed.
    parser.process(app);

    // toUInt returns 0 on failure, which is also a valid port, so only the flag tells "abc" from
    // "0". The upper bound keeps the later cast to quint16 from wrapping: 65536 would become 0.
    bool portIsNumber = false;
    const uint port = parser.value(portOption).toUInt(&portIsNumber);
    if (!portIsNumber || port > 65535) {
        std::fprintf(stderr, "voxtide-standin: --port needs a number from 0 to 65535\n");
        return 2;
    }

    // Done before the seeding, which may take a while: a signal that arrives meanwhile leaves its
    // byte in the socket, and the notifier picks it up once the event loop runs.
    if (!installTerminationHandlers()) {
        std::perror("voxtide-standin: cannot install signal handlers");
        return 1;
    }
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        // Takes the byte out, since the notifier keeps firing as long as something is left to
        // read.
        [[maybe_unused]] const ssize_t read = ::read(signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });

    StandInState state;
    for (const QString &pair : parser.values(tokenOption)) {
        // Splits at the first equals sign, so "a=b=c" is token "a" for subject "b=c". An empty
        // token or an empty subject is refused. If a token is given twice, the later subject wins.
        const qsizetype equals = pair.indexOf(u'=');
        if (equals <= 0 || equals == pair.size() - 1) {
            std::fprintf(stderr, "voxtide-standin: --accept-token needs TOKEN=SUBJECT\n");
            return 2;
        }
        state.subjectByToken.insert(pair.left(equals), pair.mid(equals + 1));
    }
    for (const QString &subject : parser.values(seedOption))
        StandInLibrarySeed::seed(state, subject);
    for (const QString &pair : parser.values(lecturesOption)) {
        // Splits at the last equals sign, unlike the tokens above, because the count cannot
        // contain one: "a=b=10" is subject "a=b" with 10 lectures.
        const qsizetype equals = pair.lastIndexOf(u'=');
        bool countIsNumber = false;
        // Without a subject before the sign the conversion is skipped and the flag stays false, so
        // the check below refuses that case too.
        const int count = equals > 0 ? pair.mid(equals + 1).toInt(&countIsNumber) : 0;
        if (!countIsNumber || count < 0 || count > 1'000'000) {
            std::fprintf(stderr, "voxtide-standin: --seed-lectures needs SUBJECT=COUNT, a count up to 1000000\n");
            return 2;
        }
        StandInLibrarySeed::seedHourlyLectures(state, pair.left(equals), count);
    }
    // Declared after the state, so it is destroyed first; the routes hold references into the
    // state.
    StandInServer server;
    server.setApiPrefix(parser.value(prefixOption).toUtf8());
    installAllRoutes(server, state);
    if (!server.listen(static_cast<quint16>(port)))
        return 1;

    // Printed only once the server listens, so with port 0 the line names the port the system
    // picked. The flush matters when stdout is a pipe, where the line would otherwise sit in the
    // buffer while a waiting script sees nothing.
    std::printf("listening on %s\n", server.origin().toString().toUtf8().constData());
    std::fflush(stdout);
    return QCoreApplication::exec() == 0 ? 0 : 1;
}
