// Typing into a long note (build/bench/voxtide_rich_note_bench):
//   KeyToPixels/N/namedLinks:B: one key press in the middle of a note of about N characters (headings,
//     paragraphs with bold, italic and links, nested lists, a checklist, code), timed from the
//     key event to the end of the editor's repaint, with the owner handing the edited document
//     back as the notes panel does, with or without link handling that names links. It must
//     stay flat in N: the editor parses only the block
//     the key touched.
//   ReadBackRegroup/N: the part of it that grows with N, grouping the cached lines of the
//     whole note into blocks.
//   FullReadBack/N: for comparison, parsing the whole text, as an editor without the cache
//     would on every key.
#include "notes/RichNoteEditor.h"
#include "notes/RichNoteTestDocuments.h"
#include "notes/RichTextAttributeMapping.h"
#include "notes/RichTextReadBack.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using BenchClock = std::chrono::steady_clock;

void KeyToPixels(benchmark::State &state)
{
    const RichTextDocument note = RichNoteTestDocuments::lectureNote(int(state.range(0)));
    RichNoteEditor editor;
    editor.resize(640, 900);
    editor.setDocument(note);
    QObject::connect(&editor, &RichNoteEditor::documentEdited, &editor, &RichNoteEditor::setDocument);
    // As the notes panel gives it: links are named (time links get "Jump to …").
    if (state.range(1) != 0) {
        editor.setLinkHandling(RichNoteLinkHandling{
            [](const QUrl &) { return true; },
            [](const QUrl &url) { return url.scheme() == u"https" ? std::optional(QStringLiteral("Open notes")) : std::nullopt; }});
    }
    editor.show();
    QApplication::processEvents();
    QTextDocument &text = *static_cast<QTextEdit &>(editor).document();
    // The caret at the end of a paragraph in the middle of the note, on screen.
    QTextBlock block = text.findBlock(text.characterCount() / 2);
    while (block.isValid() && block.text().size() < 60)
        block = block.next();
    QTextCursor cursor(&text);
    cursor.setPosition(block.position() + block.length() - 1);
    editor.setTextCursor(cursor);
    editor.ensureCursorVisible();
    editor.setFocus();
    QApplication::processEvents();
    editor.viewport()->repaint();
    for (auto _ : state) {
        const auto start = BenchClock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&editor, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&editor, &release);
        editor.viewport()->repaint();
        state.SetIterationTime(std::chrono::duration<double>(BenchClock::now() - start).count());
    }
    state.counters["characters"] = double(text.characterCount());
}
BENCHMARK(KeyToPixels)->ArgsProduct({{5000, 50000}, {0, 1}})->ArgNames({"", "namedLinks"})->UseManualTime()->Unit(benchmark::kMillisecond);

void ReadBackRegroup(benchmark::State &state)
{
    QTextDocument text;
    RichTextAttributeMapping::render(RichNoteTestDocuments::lectureNote(int(state.range(0))).blocks, text);
    RichTextReadBack readBack(&text);
    for (auto _ : state)
        benchmark::DoNotOptimize(readBack.document());
    state.counters["characters"] = double(text.characterCount());
}
BENCHMARK(ReadBackRegroup)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

void FullReadBack(benchmark::State &state)
{
    QTextDocument text;
    RichTextAttributeMapping::render(RichNoteTestDocuments::lectureNote(int(state.range(0))).blocks, text);
    for (auto _ : state)
        benchmark::DoNotOptimize(RichTextAttributeMapping::document(text));
    state.counters["characters"] = double(text.characterCount());
}
BENCHMARK(FullReadBack)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace
