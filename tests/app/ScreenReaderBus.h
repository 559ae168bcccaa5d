#pragma once

// The app as a screen reader reads it: through the accessibility bus (AT-SPI), which the
// desktop's accessibility switch starts and Qt's bridge feeds, read with pyatspi as Orca
// reads it (atspi-reader.py, under Debian's python3). Lives on the session bus of the test
// (run-with-secret-service.sh gives each run a private one).

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// One object of the app's tree, as the bus gave it.
struct AccessibleNode
{
    QString role;
    QString name;
    QStringList states;
    std::vector<AccessibleNode> children;
    QString description;

    [[nodiscard]] bool has(const char *state) const { return states.contains(QLatin1String(state)); }
    // The first object, depth first from this one, for which `matches` holds.
    [[nodiscard]] const AccessibleNode *find(const std::function<bool(const AccessibleNode &)> &matches) const;
    // The innermost object that has the keyboard focus, if any of this tree has.
    [[nodiscard]] const AccessibleNode *focused() const;
    // Each object on screen (showing, under showing parents) that a user can operate or
    // move the focus to and that has no name, as "role in parent-role 'parent-name'".
    [[nodiscard]] QStringList unnamedInteractive() const;
    // The tree as indented lines, for a failure's message.
    [[nodiscard]] QString dump(int depth = 0) const;
};

// What the app sent that a screen reader speaks from: a name that changed, text, focus.
struct AccessibleEvent
{
    QString type; // "object:property-change:accessible-name", "object:state-changed:focused", …
    QString role;
    QString name;
    QString text; // what was inserted or removed, for a text change
    int detail1 = 0;
};

class ScreenReaderBus final
{
public:
    ScreenReaderBus();
    ~ScreenReaderBus();
    ScreenReaderBus(const ScreenReaderBus &) = delete;
    ScreenReaderBus &operator=(const ScreenReaderBus &) = delete;

    // Whether at-spi2-core and pyatspi are installed (scripts/setup installs them).
    [[nodiscard]] static bool isAvailable();

    // Whether start() registers for the events a screen reader hears: an app sends them only
    // while some reader listens.
    enum class Listening { on, off };
    // Switches the desktop's accessibility on, as a user who starts a screen reader does
    // (the bus comes up and apps started from now on join it), and starts listening for
    // events unless told not to; a reason on failure.
    [[nodiscard]] std::optional<QString> start(Listening listening = Listening::on);
    // The app's tree now; none while the app is not on the bus.
    [[nodiscard]] std::optional<AccessibleNode> tree() const;
    // Does the first action of the first object on screen with `role` and `name` (a
    // button's press), as a reader's user does; under the first one on screen with `within`'s
    // role and name when that is given. False when none offers one.
    [[nodiscard]] bool press(const QString &role, const QString &name,
                             const std::optional<std::pair<QString, QString>> &within = std::nullopt) const;
    // Each event since the start, in order, as far as it has been read.
    [[nodiscard]] const std::vector<AccessibleEvent> &events();

private:
    void readEvents();

    QString m_busAddress;
    QProcess m_listener;
    QByteArray m_pending;
    bool m_ready = false;
    std::vector<AccessibleEvent> m_events;
};
