// A three-hour lecture with its translations and 500 notes exported to every format: nothing
// is left out or written twice (every caption, translation and note counted in the Markdown,
// the HTML and the text of the PDF as pdftotext reads it), and the JSON decodes back to the
// same payload.
#include "insights/LectureExport.h"
#include "insights/RecordingExport.h"

#include "support/TestStrings.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Which marks a text lacks or holds other than once, the first few of each.
testing::AssertionResult holdsEachMarkOnce(const QString &format, const QString &text)
{
    const QHash<QString, int> expected = LectureExport::everyMarkOnce();
    const QHash<QString, int> found = LectureExport::countMarks(text);
    QStringList missing;
    QStringList repeated;
    for (auto mark = expected.cbegin(); mark != expected.cend(); ++mark) {
        // A mark that was not found reads as 0, QHash's default for a missing key.
        const int times = found.value(mark.key());
        if (times == 0)
            missing << mark.key();
        else if (times > 1)
            repeated << mark.key() + s(" ×") + QString::number(times);
    }
    // Comparing the sizes catches a mark in the text that was never expected, which neither list
    // would show.
    if (missing.isEmpty() && repeated.isEmpty() && found.size() == expected.size())
        return testing::AssertionSuccess();
    // QHash has no fixed order, so sorting keeps the first eight marks in the message the same
    // from run to run.
    missing.sort();
    repeated.sort();
    return testing::AssertionFailure() << format.toStdString() << ": " << missing.size() << " missing ("
                                       << missing.mid(0, 8).join(s(", ")).toStdString() << "), " << repeated.size()
                                       << " more than once (" << repeated.mid(0, 8).join(s(", ")).toStdString()
                                       << "), " << found.size() << " marks of " << expected.size();
}

class ThreeHourLectureExport : public testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so each one gets its own lecture and cannot
    // pass changes on to the next.
    const RecordingExportPayload lecture = LectureExport::threeHourLecture();
};

TEST_F(ThreeHourLectureExport, TheMarkdownAndTheHTMLHoldEveryCaptionTranslationAndNoteOnce)
{
    // A caption and its translation are separate segments, hence twice the count. A shorter
    // lecture would make the checks below prove less, so it stops the test.
    ASSERT_EQ(lecture.segments.size(), std::size_t(2 * LectureExport::captionCount));
    ASSERT_EQ(lecture.notes.size(), std::size_t(LectureExport::noteCount));
    EXPECT_TRUE(holdsEachMarkOnce(s("Markdown"), QString::fromUtf8(RecordingExporter::data(
                                                     lecture, RecordingExportFormat::markdown))));
    EXPECT_TRUE(holdsEachMarkOnce(s("HTML"), QString::fromUtf8(RecordingExporter::data(
                                                 lecture, RecordingExportFormat::html))));
}

TEST_F(ThreeHourLectureExport, ThePDFsTextHoldsEveryCaptionTranslationAndNoteOnce)
{
    const QString pdftotext = QStandardPaths::findExecutable(s("pdftotext"));
    // A missing tool fails the test instead of skipping it, so the PDF cannot go unchecked
    // unnoticed.
    ASSERT_FALSE(pdftotext.isEmpty()) << "pdftotext (poppler-utils, scripts/setup) is missing";
    // The folder and the PDF in it are removed at the end of the test, so it has to outlive both
    // processes that read the file.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(s("lecture.pdf"));
    RecordingExporter::write(lecture, RecordingExportFormat::pdf, path);

    QProcess reader;
    // The last argument, a dash, sends the text to standard output, and the encoding asked for is
    // the one it is decoded with below.
    reader.start(pdftotext, {s("-enc"), s("UTF-8"), path, s("-")});
    ASSERT_TRUE(reader.waitForFinished(60'000));
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    const QString text = QString::fromUtf8(reader.readAllStandardOutput());
    EXPECT_TRUE(holdsEachMarkOnce(s("PDF"), text));
    // The translations' own letters and the escaped characters come through as written.
    const QString words = text.simplified();
    // Every line whole, to its last word.
    EXPECT_EQ(words.count(s(" über den Transport durch die Membran & den osmotischen Druck.")),
              LectureExport::captionCount);
    // In simplified text a line break is a single space, so a sentence the page wrapped is still
    // found whole. The angle brackets would show up as entities if they had been escaped twice.
    EXPECT_EQ(words.count(s(" on transport across the membrane <and> osmotic pressure.")), LectureExport::captionCount);
    EXPECT_EQ(words.count(s(": water follows the solute, \"always\".")), LectureExport::noteCount);

    QProcess info;
    info.start(QStandardPaths::findExecutable(s("pdfinfo")), {path});
    ASSERT_TRUE(info.waitForFinished(60'000));
    // The text says nothing about the paper, so the page size comes from pdfinfo: 595 by 842
    // points is A4.
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(s("595 x 842 pts (A4)")));
}

TEST_F(ThreeHourLectureExport, TheJSONDecodesBackToTheSamePayload)
{
    const QByteArray bytes = RecordingExporter::data(lecture, RecordingExportFormat::json);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Stops before a broken document is decoded, and reports the parser's own message.
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const RecordingExportPayload back = RecordingExportPayload::fromJson(document.object());
    EXPECT_EQ(back.recording, lecture.recording);
    EXPECT_EQ(back.segments, lecture.segments);
    EXPECT_EQ(back.notes, lecture.notes);
    // Encoding again compares whatever else the JSON carries beyond the three parts above.
    EXPECT_EQ(back.toJson(), lecture.toJson());
}

} // namespace
