// Saves notes in a loop until it is killed, and reports every save that finished on
// standard output: "<note id> <revision> <plain text>".
#include "notestore/LocalNoteStore.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <QCoroTask>

#include <unistd.h>

namespace {

RichTextDocument documentWithText(const QString &text)
{
    RichBlock paragraph;
    paragraph.id = QStringLiteral("p");
    paragraph.type = RichBlock::BlockType::paragraph;
    paragraph.children = {RichInline::textRun(text)};
    return RichTextDocument::withBlocks({paragraph});
}

void report(const Note &note)
{
    const QByteArray line = note.id.toUtf8() + ' ' + QByteArray::number(note.revision) + ' ' + note.plainText.toUtf8() + '\n';
    // Unbuffered, so a line that was written is a save that finished.
    qsizetype written = 0;
    // write may take fewer bytes than offered, so the loop continues after the part already taken;
    // a result of 0 or less ends the process with its own code, 3, apart from the 2 of a failed
    // save.
    while (written < line.size()) {
        const ssize_t result = ::write(STDOUT_FILENO, line.constData() + written, std::size_t(line.size() - written));
        if (result <= 0)
            std::_Exit(3);
        written += result;
    }
}

// The run name is held by value because the coroutine goes on after the statement in main that
// made the argument has ended.
QCoro::Task<void> saveForever(LocalNoteStore *store, QString run)
{
    std::vector<Note> notes;
    for (qint64 i = 0;; ++i) {
        try {
            // Passes 0, 1 and 2 create a note, 3 and 4 edit one, and 5 creates again, as does each
            // later multiple of 5.
            if (notes.size() < 3 || i % 5 == 0) {
                Note note = co_await store->createNote(QStringLiteral("u1"), QStringLiteral("cs"), QStringLiteral("nb"),
                                                       std::nullopt, std::nullopt);
                // The text has no space in it, since the reader splits a report at spaces and
                // drops it unless it has three parts.
                note.document = documentWithText(run + QStringLiteral("-") + QString::number(i));
                note = co_await store->saveInTransaction(note, std::nullopt, false);
                notes.push_back(note);
                report(note);
            } else {
                // A reference, so the saved note replaces the list's entry and the next edit of it
                // starts from the latest revision.
                Note &note = notes[QRandomGenerator::global()->bounded(int(notes.size()))];
                Note edited = note;
                // Long enough that a save spans several database pages.
                edited.document = documentWithText(run + QStringLiteral("-") + QString::number(i) + QString(3000, u'.'));
                note = co_await store->saveInTransaction(edited, std::nullopt, false);
                report(note);
            }
        } catch (const std::exception &error) {
            qCritical("save failed: %s", error.what());
            std::_Exit(2);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 64;
    LocalNoteStore store(QString::fromLocal8Bit(argv[1]));
    QCoro::Task<void> loop = saveForever(&store, QString::fromLocal8Bit(argv[2]));
    return app.exec();
}
