// A recorded lecture leaves the app as a student with a screen reader takes it out, through
// the accessibility bus and the keys: the recording page's export menu offers every format,
// the audio and the two copies; "PDF" ends with the sheet "Export ready" and a file, readable
// by the student alone, whose text holds every caption and the lecture's note; "Copy
// transcript" puts the captions on the clipboard. One launch for all of it.

#include "app/ScreenReaderTest.h"
#include "app/SidebarOnTheBus.h"

#include "model/Note.h"
#include "model/RichTextDocument.h"
#include "standin/NoteSyncState.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace std::chrono_literals;
using namespace AppEndToEnd;

namespace {

const QString owner = s("e2e-user");
const QString noteTitle = s("Why proteins fold");
const QString noteText = s("The shape decides the work: remember the chaperones.");

class RecordingExportEndToEnd : public AppEndToEnd::ScreenReaderTest
{
protected:
    // The exports go to the runtime folder of this test's session, never the machine's /tmp.
    [[nodiscard]] QProcessEnvironment environment() const override
    {
        QProcessEnvironment environment = ScreenReaderTest::environment();
        environment.insert(s("XDG_RUNTIME_DIR"), runtimeFolder());
        return environment;
    }

    [[nodiscard]] QString runtimeFolder() const { return home.filePath(s("runtime")); }

    // The one recording this computer keeps, once its transcript is written: its id and the
    // texts of its captions.
    [[nodiscard]] std::optional<std::pair<QString, QStringList>> recorded() const
    {
        const QDir metadata(home.filePath(s("data/Voxtide/recordings/metadata")));
        const QFileInfoList files = metadata.entryInfoList({s("*.json")}, QDir::Files);
        if (files.size() != 1)
            return std::nullopt;
        QFile file(files.front().filePath());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        QStringList texts;
        const QJsonArray segments =
            QJsonDocument::fromJson(file.readAll()).object().value(s("transcriptSegments")).toArray();
        for (const QJsonValue &segment : segments)
            if (const QString text = segment.toObject().value(s("text")).toString().simplified(); !text.isEmpty())
                texts << text;
        if (texts.isEmpty())
            return std::nullopt;
        return std::pair{files.front().completeBaseName(), texts};
    }

    // A note the student took on the lecture on another device, linked to its first moment.
    void noteOnTheLecture(const QString &recordingID) const
    {
        backend.onServerThread([recordingID](StandInServer &, StandInState &state) {
            const QDateTime created = QDateTime::currentDateTimeUtc().addSecs(-5);
            std::vector<RichBlock> blocks = RichTextDocument::emptyBlocks();
            blocks.front().children = {RichInline::textRun(noteText)};
            NoteAnchor anchor;
            anchor.recordingId = recordingID;
            anchor.recordingOffsetMs = 0;
            const Note note = Note::make(s("5b0f8a4e-0d6c-4f7e-9a21-0a1b2c3d4e5f"), owner, s("cs_none"), s("nb_none"),
                                         recordingID, anchor, noteTitle,
                                         RichTextDocument::withBlocks(std::move(blocks)), 1, created, created);
            NoteSyncState::Account &account = state.noteSync.accounts[owner];
            account.notes.insert(note.id, note);
            NoteSyncState::record(account, note, NoteSyncState::serverOperationId(), s("sync"));
        });
    }

    // The export menu open under the toolbar, as the bus shows it; null while it is not.
    [[nodiscard]] static const AccessibleNode *exportMenu(const AccessibleNode &app)
    {
        return app.find([](const AccessibleNode &node) {
            return node.role == s("popup menu") && node.has("showing")
                   && std::ranges::any_of(node.children, [](const AccessibleNode &entry) {
                          return entry.name == s("Copy transcript");
                      });
        });
    }

    // Opens the export menu from the keyboard on the toolbar's "Export"; its tree then.
    [[nodiscard]] std::optional<AccessibleNode> openExportMenu()
    {
        if (!tabUntil([](const AccessibleNode &app) {
                const AccessibleNode *focused = app.focused();
                return focused && focused->name == s("Export");
            }))
            return std::nullopt;
        press("Return");
        return treeOnce([](const AccessibleNode &app) { return exportMenu(app) != nullptr; });
    }

    // `program` with `arguments`; what it printed, or none when it failed.
    [[nodiscard]] std::optional<QString> run(const QString &program, const QStringList &arguments) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(s("DISPLAY"), QString::fromLatin1(xserver.displayName()));
        process.setProcessEnvironment(environment);
        process.start(QStandardPaths::findExecutable(program), arguments);
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(process.readAllStandardOutput());
    }
};

TEST_F(RecordingExportEndToEnd, TheRecordingPagesExportMenuWritesThePDFAndCopiesTheTranscript)
{
    for (const char *tool : {"pdftotext", "xclip"})
        if (QStandardPaths::findExecutable(s(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
    ASSERT_TRUE(QDir().mkpath(runtimeFolder()));
    ASSERT_TRUE(QFile::setPermissions(runtimeFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                           | QFileDevice::ExeOwner));
    ASSERT_TRUE(storeSignedInSession());
    lecture = playLecture(s("Proteins fold into the shapes that decide their work in the cell."), 120);
    ASSERT_TRUE(lecture) << "espeak-ng, sox or the sound server failed";

    ASSERT_NO_FATAL_FAILURE(launchFocused());

    std::optional<std::pair<QString, QStringList>> kept;
    ASSERT_NO_FATAL_FAILURE(recordALecture(4, [&] { return (kept = recorded()).has_value(); }));
    const auto &[recordingID, captions] = *kept;
    noteOnTheLecture(recordingID);
    ASSERT_NO_FATAL_FAILURE(openTheRecordedLecture());

    // Its toolbar's menu, read through the bus.
    std::optional<AccessibleNode> tree = openExportMenu();
    ASSERT_TRUE(tree && exportMenu(*tree)) << "the export menu is not on the bus\n" << dump(tree);
    EXPECT_EQ(menuEntries(*exportMenu(*tree)),
              (QStringList{s("Markdown"), s("HTML"), s("PDF"), s("JSON"), s("-"), s("Original audio"), s("-"),
                           s("Copy transcript"), s("Copy as Markdown")}));
    (void)screenshot(s("e2e-recording-export-menu"));

    // "PDF" ends in the sheet, and the file holds every caption and the note.
    ASSERT_TRUE(bus.press(s("menu item"), s("PDF")));
    tree = treeOnce([](const AccessibleNode &app) {
        return app.find([](const AccessibleNode &node) {
                   return node.role == s("dialog") && node.name == s("Export ready") && node.has("showing");
               }) != nullptr;
    }, 60s);
    ASSERT_TRUE(tree && tree->find([](const AccessibleNode &node) {
        return node.role == s("push button") && node.name == s("Share file");
    })) << dump(tree) << diagnostics();
    (void)screenshot(s("e2e-recording-export-ready"));
    QString safeID = recordingID;
    safeID.replace(QRegularExpression(s("[^A-Za-z0-9_-]")), s("_"));
    const QString pdf = runtimeFolder() + s("/voxtide-exports/voxtide-") + safeID + s(".pdf");
    struct stat file{};
    ASSERT_EQ(::stat(QFile::encodeName(pdf).constData(), &file), 0) << pdf.toStdString();
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    const std::optional<QString> pdfText = run(s("pdftotext"), {s("-enc"), s("UTF-8"), pdf, s("-")});
    ASSERT_TRUE(pdfText);
    const QString words = pdfText->simplified();
    for (const QString &caption : captions)
        EXPECT_TRUE(words.contains(caption)) << caption.toStdString() << "\nnot in the PDF:\n" << words.toStdString();
    EXPECT_TRUE(words.contains(noteTitle)) << words.toStdString();
    EXPECT_TRUE(words.contains(noteText)) << words.toStdString();

    ASSERT_TRUE(bus.press(s("push button"), s("Done"), std::pair{s("dialog"), s("Export ready")})) << dump(bus.tree());
    ASSERT_TRUE(spinUntil([&] {
        const std::optional<AccessibleNode> now = bus.tree();
        return now && !now->find([](const AccessibleNode &node) {
            return node.role == s("dialog") && node.name == s("Export ready") && node.has("showing");
        });
    })) << dump(bus.tree());

    // "Copy transcript" puts the captions on the clipboard.
    focusWindow(mainWindow);
    tree = openExportMenu();
    ASSERT_TRUE(tree && exportMenu(*tree)) << dump(tree);
    ASSERT_TRUE(bus.press(s("menu item"), s("Copy transcript")));
    std::optional<QString> clipboard;
    ASSERT_TRUE(spinUntil([&] {
        clipboard = run(s("xclip"), {s("-o"), s("-selection"), s("clipboard")});
        return clipboard && clipboard->contains(captions.front());
    }, 30s)) << (clipboard ? clipboard->toStdString() : std::string("(nothing on the clipboard)"));
    const QString copied = clipboard->simplified();
    for (const QString &caption : captions)
        EXPECT_TRUE(copied.contains(caption)) << caption.toStdString() << "\nnot copied:\n" << copied.toStdString();
}

} // namespace
