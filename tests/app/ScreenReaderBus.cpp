/*
 * Reads an app's accessible objects, presses them and collects their events by running a Python
 * reader as a child process. start() has to come first: it switches accessibility on, keeps the
 * bus address that the reader runs are given and, unless told not to, starts a listener that stays
 * alive. tree() and press() each run the reader once and judge its output. The listener's output
 * gathers in a buffer, from which readEvents() cuts whole JSON lines and appends them to the event
 * list.
 */
#include "app/ScreenReaderBus.h"

#include "audio/ChildProcess.h"
#include "support/TestStrings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTimer>

namespace {

// The absolute path keeps another python3 on PATH from being picked, and isAvailable() probes this
// same interpreter for pyatspi.
const QString debianPython = s("/usr/bin/python3");

// What a user operates or moves the focus to; an object of these roles needs a name.
const QStringList operableRoles = {
    s("push button"), s("toggle button"), s("check box"), s("radio button"), s("menu item"),
    s("check menu item"), s("radio menu item"), s("text"), s("password text"), s("entry"),
    s("combo box"), s("list"), s("list item"), s("slider"), s("spin button"), s("link"),
    s("page tab"), s("tree item"), s("dialog"), s("frame"), s("window"),
};

// Builds the node and its whole subtree by recursion. A key that is absent reads as an empty
// string or array, so incomplete objects still give a node.
AccessibleNode nodeFrom(const QJsonObject &object)
{
    AccessibleNode node{object.value(u"role").toString(), object.value(u"name").toString(), {}, {},
                        object.value(u"description").toString()};
    for (const QJsonValue state : object.value(u"states").toArray())
        node.states << state.toString();
    for (const QJsonValue child : object.value(u"children").toArray())
        node.children.push_back(nodeFrom(child.toObject()));
    return node;
}

// An object that is not showing ends the walk for everything below it. The parent is passed along
// only for the message: a nameless button in a dialog called Sign in gives "push button in dialog
// 'Sign in'".
void collectUnnamed(const AccessibleNode &node, const AccessibleNode &parent, QStringList &found)
{
    if (!node.has("showing"))
        return;
    // A name of nothing but spaces counts as none. Being focusable is enough whatever the role,
    // and a listed role is enough without being focusable.
    if (node.name.trimmed().isEmpty() && (node.has("focusable") || operableRoles.contains(node.role)))
        found << node.role + s(" in ") + parent.role + s(" '") + parent.name + u'\'';
    for (const AccessibleNode &child : node.children)
        collectUnnamed(child, node, found);
}

// Runs the reader with `arguments`; its output, or none when it failed.
std::optional<QByteArray> runReader(const QStringList &arguments, const QString &busAddress)
{
    QProcess reader;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(s("AT_SPI_BUS_ADDRESS"), busAddress);
    reader.setProcessEnvironment(environment);
    endWithParent(reader);
    reader.start(debianPython, QStringList{s(VOXTIDE_ATSPI_READER)} + arguments);
    // The event loop keeps running meanwhile: the app under test writes its screen report to
    // a pipe this process drains only from its event loop, and an app blocked on a full pipe
    // cannot answer the reader.
    QEventLoop wait;
    QObject::connect(&reader, &QProcess::finished, &wait, &QEventLoop::quit);
    // QProcess does not emit finished when the program fails to start, so without this connection
    // such a failure would wait for the timeout.
    QObject::connect(&reader, &QProcess::errorOccurred, &wait, &QEventLoop::quit);
    QTimer::singleShot(30000, &wait, &QEventLoop::quit);
    // A start that has already failed sent its signal before the loop ran, and quitting a loop
    // that is not running has no effect; exec() would then sit out the full 30 seconds.
    if (reader.state() != QProcess::NotRunning)
        wait.exec();
    if (reader.state() != QProcess::NotRunning) {
        reader.kill();
        reader.waitForFinished(1000);
        return std::nullopt;
    }
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0)
        return std::nullopt;
    return reader.readAllStandardOutput();
}

} // namespace

// The returned pointer leads into this tree, so it is valid only as long as the tree is kept and
// left unchanged.
const AccessibleNode *AccessibleNode::find(const std::function<bool(const AccessibleNode &)> &matches) const
{
    if (matches(*this))
        return this;
    for (const AccessibleNode &child : children) {
        if (const AccessibleNode *found = child.find(matches))
            return found;
    }
    return nullptr;
}

const AccessibleNode *AccessibleNode::focused() const
{
    // The innermost: a list that has the focus reports it, and so does its current row.
    for (const AccessibleNode &child : children) {
        if (const AccessibleNode *found = child.focused())
            return found;
    }
    // Reached only when no child's subtree has the focus, which is what makes the result the
    // innermost object.
    return has("focused") ? this : nullptr;
}

QStringList AccessibleNode::unnamedInteractive() const
{
    QStringList found;
    // The walk begins at the children, so this object itself needs neither a name nor the showing
    // state.
    for (const AccessibleNode &child : children)
        collectUnnamed(child, *this, found);
    return found;
}

// At depth 1 a button comes out as two spaces and then [push button] 'Stop' focusable,showing. The
// object it is called on is printed even when hidden, but hidden children are left out with all
// that is below them.
QString AccessibleNode::dump(int depth) const
{
    QString text = QString(depth * 2, u' ') + u'[' + role + s("] '") + name + s("' ")
                   + (description.isEmpty() ? QString() : s("(") + description + s(") ")) + states.join(u',') + u'\n';
    for (const AccessibleNode &child : children) {
        if (child.has("showing"))
            text += child.dump(depth + 1);
    }
    return text;
}

ScreenReaderBus::ScreenReaderBus()
{
    QObject::connect(&m_listener, &QProcess::readyReadStandardOutput, [this] { readEvents(); });
}

ScreenReaderBus::~ScreenReaderBus()
{
    // Waiting for the listener can still deliver output and so run readEvents(). It has to end
    // here, while the buffer and event list exist: both are declared after the process and so are
    // destroyed before it.
    if (m_listener.state() != QProcess::NotRunning) {
        m_listener.terminate();
        if (!m_listener.waitForFinished(5000)) {
            m_listener.kill();
            m_listener.waitForFinished(5000);
        }
    }
}

bool ScreenReaderBus::isAvailable()
{
    if (!QFileInfo::exists(s("/usr/libexec/at-spi-bus-launcher")) || !QFileInfo::exists(debianPython))
        return false;
    QProcess probe;
    // Importing the module in a real run is the test, since the interpreter can be there without
    // it.
    probe.start(debianPython, {s("-c"), s("import pyatspi")});
    return probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

std::optional<QString> ScreenReaderBus::start(Listening listening)
{
    // What the desktop's accessibility switch does: the bus's status says "on", which makes
    // apps started from now on join the bus (and the bus itself starts on the first call).
    QProcess switchOn;
    // gdbus reads its arguments as GVariant text; the angle brackets wrap the boolean in the
    // variant that Properties.Set takes.
    switchOn.start(s("gdbus"), {s("call"), s("--session"), s("--dest"), s("org.a11y.Bus"), s("--object-path"),
                                s("/org/a11y/bus"), s("--method"), s("org.freedesktop.DBus.Properties.Set"),
                                s("org.a11y.Status"), s("IsEnabled"), s("<true>")});
    if (!switchOn.waitForFinished(30000) || switchOn.exitCode() != 0)
        return s("the accessibility switch failed: ") + QString::fromUtf8(switchOn.readAllStandardError());

    QProcess address;
    address.start(s("gdbus"), {s("call"), s("--session"), s("--dest"), s("org.a11y.Bus"), s("--object-path"),
                               s("/org/a11y/bus"), s("--method"), s("org.a11y.Bus.GetAddress")});
    if (!address.waitForFinished(30000) || address.exitCode() != 0)
        return s("the accessibility bus did not start: ") + QString::fromUtf8(address.readAllStandardError());
    // gdbus prints the answer as a tuple: ('unix:path=…,guid=…',)
    const QRegularExpressionMatch match =
        QRegularExpression(s("'([^']+)'")).match(QString::fromUtf8(address.readAllStandardOutput()));
    if (!match.hasMatch())
        return s("the accessibility bus gave no address");
    // Stored before the early return, because tree() and press() need the address even when nobody
    // listens.
    m_busAddress = match.captured(1);
    if (listening == Listening::off)
        return std::nullopt;

    // The readers are pointed at the bus the app finds through the session bus, as on a
    // desktop, so that both surely meet on the same one.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(s("AT_SPI_BUS_ADDRESS"), m_busAddress);
    m_listener.setProcessEnvironment(environment);
    endWithParent(m_listener);
    m_listener.start(debianPython, {s(VOXTIDE_ATSPI_READER), s("listen")});
    QDeadlineTimer deadline(30000);
    // m_ready is set by readEvents(), which runs from the process's signal, so this loop must
    // process events to make progress. A listener that exits early ends the wait at once.
    while (!m_ready) {
        if (deadline.hasExpired() || m_listener.state() == QProcess::NotRunning)
            return s("the bus listener did not start: ") + QString::fromUtf8(m_listener.readAllStandardError());
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return std::nullopt;
}

std::optional<AccessibleNode> ScreenReaderBus::tree() const
{
    const std::optional<QByteArray> output = runReader({s("tree")}, m_busAddress);
    if (!output)
        return std::nullopt;
    // Output that is not valid JSON gives a null document, which the check for an object turns
    // into none.
    const QJsonDocument document = QJsonDocument::fromJson(*output);
    if (!document.isObject())
        return std::nullopt;
    return nodeFrom(document.object());
}

bool ScreenReaderBus::press(const QString &role, const QString &name,
                            const std::optional<std::pair<QString, QString>> &within) const
{
    QStringList arguments{s("press"), role, name};
    if (within)
        arguments << within->first << within->second;
    const std::optional<QByteArray> output = runReader(arguments, m_busAddress);
    // A clean exit is not enough: the reader must also have printed the word pressed.
    return output && output->trimmed() == "pressed";
}

// The reference is to the live list, which grows as events are read and may then move in memory.
// Across calls keep an index, such as the size before a key press, and not an iterator.
const std::vector<AccessibleEvent> &ScreenReaderBus::events()
{
    QCoreApplication::processEvents();
    readEvents();
    return m_events;
}

void ScreenReaderBus::readEvents()
{
    // Output arrives in pieces of any size, so a piece is added to what was left over before
    // anything is parsed.
    m_pending += m_listener.readAllStandardOutput();
    // The listener's first line says it listens.
    if (!m_ready) {
        // A partial "rea" stays in the buffer until the rest of the line comes.
        if (!m_pending.startsWith("ready\n"))
            return;
        m_pending.remove(0, qsizetype(qstrlen("ready\n")));
        m_ready = true;
    }
    // Takes complete lines only: from {"type":"a"}, a newline and {"ty, one event is made and {"ty
    // waits for the next call.
    for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        // A line that does not parse, or is no object, comes out empty here and is dropped.
        if (object.isEmpty())
            continue;
        m_events.push_back(AccessibleEvent{object.value(u"type").toString(), object.value(u"role").toString(),
                                           object.value(u"name").toString(), object.value(u"text").toString(),
                                           object.value(u"detail1").toInt()});
    }
}
