#pragma once

// Orca itself, speaking into a file: what a student with a screen reader hears of the app.
// Speech-dispatcher runs with a configuration of its own whose only voice is a generic
// module that appends each text it is given to a file, one line a text; Orca runs on the
// test's display and session bus (so on the accessibility bus the app joins), with its own
// settings folder. Everything lives in a folder of its own and ends with the object.
//
// Orca runs once per user at a time: it refuses to start beside another Orca.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

class ScreenReaderSpeech final
{
public:
    ScreenReaderSpeech() = default;
    ~ScreenReaderSpeech();
    ScreenReaderSpeech(const ScreenReaderSpeech &) = delete;
    ScreenReaderSpeech &operator=(const ScreenReaderSpeech &) = delete;

    // Whether orca and speech-dispatcher are installed (scripts/setup installs them).
    [[nodiscard]] static bool isAvailable();

    // Starts speech-dispatcher and Orca on `display`, and waits until Orca has said it is
    // on; a reason on failure.
    [[nodiscard]] std::optional<QString> start(const QByteArray &display);

    // Each text spoken since the start, in order ("notification Copied.").
    [[nodiscard]] QStringList heard() const;
    // How many of the texts heard carry `text`, compared word by word (speech-dispatcher
    // may change punctuation; Orca says the role before a notification).
    [[nodiscard]] int timesHeard(const QString &text) const;
    // How many of those lines Orca said as a notification's (it says their role first):
    // the announcements alone, not a focused control that shows the same words.
    [[nodiscard]] int timesNotified(const QString &text) const;

    [[nodiscard]] QString diagnostics() const;

private:
    // The lines heard that begin with `start` and carry `text`.
    [[nodiscard]] int timesHeard(const QString &text, const QString &start) const;

    QTemporaryDir m_folder;
    QProcess m_speech;
    QProcess m_orca;
};
