#pragma once

#include <QAnyStringView>
#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <memory>

class QSettings;

// The user's defaults: typed values under text keys, kept in one JSON file (see
// JsonSettingsFormat). Every UserDefaults on the same file in this process reads and
// writes one shared in-memory copy, so a write through one is seen at once through
// all the others; the file follows on the next event-loop turn (after the main window's
// first paint while the start holds that gate), at sync() or when the last of them goes
// away.
//
// The file is created 0600 in a folder 0700 before anything is written to it. A file
// that is not JSON is first copied beside itself as "<name>.unreadable" (then
// "<name>.unreadable.2" and on, never over an earlier copy) and replaced by the members
// that still read; the others are back to their defaults. An entry in no form the
// format knows reads as absent here but stays in the file as it was.
//
// Main thread only (it is a QSettings underneath).
class UserDefaults final
{
public:
    explicit UserDefaults(const QString &filePath);
    ~UserDefaults();
    Q_DISABLE_COPY_MOVE(UserDefaults)

    // "<user config folder>/Voxtide/Voxtide.json", where QSettings keeps the
    // organisation's and application's settings in this format.
    [[nodiscard]] static QString standardFilePath();

    [[nodiscard]] QString filePath() const;

    // True when this object found the file damaged (and recovered what it could), so the
    // user can be told once that settings were reset.
    [[nodiscard]] bool wasReset() const { return m_wasReset; }

    // The stored value, or an invalid QVariant when the key is absent.
    [[nodiscard]] QVariant object(QAnyStringView key) const;
    [[nodiscard]] bool contains(QAnyStringView key) const;
    void set(QAnyStringView key, const QVariant &value);
    void remove(QAnyStringView key);

    // Writes pending changes to the file now.
    void sync();

    // For code that takes a QSettings itself; it shares the same copy.
    [[nodiscard]] QSettings &settings();

private:
    class WriteAfterFirstPaint;

    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<WriteAfterFirstPaint> m_writeAfterFirstPaint;
    bool m_wasReset = false;
};
