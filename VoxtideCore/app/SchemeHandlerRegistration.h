#pragma once

#include <QString>
#include <QStringList>

// Makes the desktop start this program for "voxtide:" links: a user-level desktop entry
// whose Exec line points at the running executable, associated as the default handler of
// x-scheme-handler/voxtide through xdg-mime. The browser's redirect at the end of a hosted
// sign-in is such a link.
//
// Runs on the main thread at start-up and blocks while xdg-mime runs, which it does only
// when the entry changed (the first launch, or after the executable moved).
class SchemeHandlerRegistration final
{
public:
    static constexpr char entryFileName[] = "voxtide.desktop";
    static constexpr char mimeType[] = "x-scheme-handler/voxtide";
    // The placeholder of the template's Exec line that becomes the quoted executable path.
    static constexpr char executablePlaceholder[] = "@VOXTIDE_EXECUTABLE@";

    enum class Outcome {
        alreadyCurrent,   // the entry on disk is the one we would write; nothing was done
        registered,       // the entry was written and the association made
        entryWrittenOnly, // the entry was written but the association failed; see problem
        failed,           // the entry could not be written; see problem
    };

    struct Result
    {
        Outcome outcome = Outcome::failed;
        QString problem;
    };

    // `entryTemplate` is the text of the desktop entry with the placeholder in its Exec line.
    // An empty `applicationsFolder` means QStandardPaths::ApplicationsLocation.
    SchemeHandlerRegistration(QString entryTemplate, QString executablePath, QString applicationsFolder = {});

    // The entry for this executable.
    [[nodiscard]] QString entryText() const;
    [[nodiscard]] QString entryPath() const;

    // Writes the entry and associates the scheme unless the entry is already current. An
    // association that failed is not tried again until the entry changes: a user who picked
    // another handler on purpose keeps it.
    [[nodiscard]] Result ensureRegistered() const;

    // One argument of an Exec line as a desktop entry file holds it: quoted where the
    // argument has a reserved character, "%" doubled, and the string escapes of the file
    // format applied on top.
    [[nodiscard]] static QString execArgument(const QString &argument);

    // The desktop entry an install lays out (cmake --install), which handles the links itself.
    static constexpr char installedEntryFileName[] = "com.voxtide.Voxtide.desktop";

    // Whether an installed desktop entry in one of `applicationFolders` (the desktop's own,
    // QStandardPaths::ApplicationsLocation, when empty) already handles "voxtide:" links, so
    // that the app need not write an entry of its own into the user's folder.
    [[nodiscard]] static bool installedEntryHandlesScheme(const QStringList &applicationFolders = {});

    // The program that makes the association; tests point it elsewhere.
    void setXdgMimeProgram(QString program) { m_xdgMime = std::move(program); }

private:
    QString m_template;
    QString m_executable;
    QString m_folder;
    QString m_xdgMime = QStringLiteral("xdg-mime");
};
