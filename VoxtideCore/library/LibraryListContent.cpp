#include "library/LibraryListContent.h"

#include "foundation/IdleThreadsFor.h"
#include "foundation/MomentText.h"
#include "library/LibraryRowTexts.h"
#include "recordings/RecordingTitles.h"

#include <QTimeZone>

#include <algorithm>

namespace {

QString headerKey(LibrarySection::Kind kind)
{
    return QStringLiteral("section-header-") + LibrarySection::rawValue(kind);
}

QString emptyTextKey(LibrarySection::Kind kind)
{
    return QStringLiteral("section-empty-") + LibrarySection::rawValue(kind);
}

} // namespace

LibraryListContent::LibraryListContent(LibraryScreenContent content, std::vector<RemoteCourseSpace> courseSpaces,
                                       QHash<QString, std::vector<RemoteNotebook>> notebooksByCourse,
                                       qsizetype textsMade)
    : m_content(std::move(content))
    , m_courseSpaces(std::move(courseSpaces))
    , m_notebooksByCourse(std::move(notebooksByCourse))
{
    std::size_t rows = 0;
    for (const LibrarySection &section : m_content.sections)
        rows += section.rows.size() + 2;
    m_entries.reserve(rows);
    for (const LibrarySection &section : m_content.sections) {
        if (section.title)
            m_entries.push_back(Entry{EntryKind::header, headerKey(section.kind), *section.title, nullptr, {}});
        if (section.rows.empty()) {
            if (section.emptyText)
                m_entries.push_back(
                    Entry{EntryKind::emptyText, emptyTextKey(section.kind), *section.emptyText, nullptr, {}});
            continue;
        }
        for (const LibraryRow &row : section.rows) {
            if (row.kind() == LibraryRow::Kind::recording)
                m_entries.push_back(Entry{EntryKind::recording, {}, {}, &row, {}});
            else if (row.kind() == LibraryRow::Kind::note)
                m_entries.push_back(Entry{EntryKind::note, {}, {}, &row, {}});
        }
    }
    // Each row's key is a string of its own: a search's tens of thousands are made on the
    // idle threads too.
    constexpr std::size_t keysPerHelper = 2048;
    forEachOnIdleThreads(m_entries.size(), keysPerHelper, [this](std::size_t i) {
        if (m_entries[i].row)
            m_entries[i].key = m_entries[i].row->id();
    });
    m_rowByKey.reserve(qsizetype(m_entries.size()));
    for (size_t row = 0; row < m_entries.size(); ++row)
        m_rowByKey.insert(m_entries[row].key, int(row));
    const auto made = std::min(std::size_t(std::max<qsizetype>(textsMade, 0)), m_entries.size());
    for (std::size_t row = 0; row < made; ++row)
        if (m_entries[row].row)
            m_entries[row].texts = textsOf(m_entries[row]);
}

LibraryListContent::RowTexts LibraryListContent::textsOf(const Entry &entry) const
{
    RowTexts texts;
    if (!entry.row)
        return texts;
    const bool showsContainer = m_content.showsContainer;
    if (const Recording *recording = entry.row->recordingPayload()) {
        texts.title = recordingTitleOrDate(*recording);
        texts.summary = recordingRowDetail(*recording, showsContainer, m_courseSpaces, m_notebooksByCourse);
        if (showsContainer)
            texts.placement =
                containerPath(recording->courseSpaceId, recording->notebookId, m_courseSpaces, m_notebooksByCourse);
        texts.accessibleName = recordingAccessibilityLabel(*recording);
        texts.accessibleDescription = recordingRowSecondLine(*recording, texts.summary, texts.placement);
        if (recordingTitle(*recording)) {
            texts.stamp = compactTimestamp(recording->createdAt, QTimeZone::systemTimeZone());
            texts.keywords = recordingKeywordsAndPlacement(*recording, texts.placement);
        }
        texts.mode = recordingModeText(*recording);
        texts.duration = momentText(recording->durationMs);
    } else if (const Note *note = entry.row->notePayload()) {
        texts.title = noteRowTitle(*note);
        texts.summary = noteRowDetail(*note, showsContainer, m_courseSpaces, m_notebooksByCourse);
        texts.accessibleName = texts.title;
        texts.accessibleDescription = texts.summary;
    }
    return texts;
}
