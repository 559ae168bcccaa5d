/*
 * Flattens an outline into one list of rows: for each paragraph a header, its unflagged points
 * joined as prose and a row for each flagged point, then the terms. setOutline builds the new
 * rows, copying those of unchanged paragraphs, and applyRows turns the difference into the
 * smallest run of model signals it finds, so that views keep the rows that did not change. The
 * current point is kept apart from the rows and matched by id when asked, so moving it rebuilds
 * nothing.
 */
#include "insights/LiveOutlineRowModel.h"

#include <QUrl>

#include <algorithm>
#include <utility>

namespace {

constexpr int paragraphSpacing = 12;
constexpr int termSpacing = 8;
constexpr int insideParagraphSpacing = 4;

QString headerText(qsizetype number, const std::optional<QString> &heading)
{
    const QString prefix = QString::number(number) + QLatin1Char('.');
    return heading ? prefix + QLatin1Char(' ') + *heading : prefix;
}

} // namespace

LiveOutlineRowModel::LiveOutlineRowModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

LiveOutlineRowModel::~LiveOutlineRowModel() = default;

LiveOutlineWording LiveOutlineRowModel::wording() const
{
    return m_outline ? LiveOutlineWording(m_outline->targetLanguage())
                     : LiveOutlineWording(LiveOutlineWording::Script::english);
}

// Returns whether the rows changed, not whether the outline did: one that differs only in its
// update time is stored, yet gives equal rows, sends no signal and returns false.
bool LiveOutlineRowModel::setOutline(std::optional<LiveOutline> outline)
{
    if (outline == m_outline)
        return false;
    // Built rows hold text that depends on the language (separator, chips) and on the tag meaning
    // (chips), so old rows may be copied only when both are the same.
    const bool sameWording = m_outline && outline && m_outline->targetLanguage() == outline->targetLanguage()
                             && m_outline->tagMeaning() == outline->tagMeaning();
    m_outline = std::move(outline);
    // The old paragraphs and their starts are taken out before the members are refilled, because
    // buildRows compares the new paragraphs with them.
    std::vector<LiveOutlineParagraph> previous
        = std::exchange(m_paragraphs, m_outline ? m_outline->paragraphs() : std::vector<LiveOutlineParagraph>());
    const std::vector<qsizetype> previousStarts = std::exchange(m_paragraphStarts, {});
    qsizetype paragraphRows = 0;
    std::vector<LiveOutlineRow> rows = buildRows(previous, previousStarts, sameWording, paragraphRows);
    // Set only after the build: buildRows still reads the old count to find where the last old
    // paragraph ends, and copies from the old m_rows, which applyRows replaces later.
    m_paragraphRowCount = paragraphRows;
    const bool changed = rows != m_rows;
    if (changed)
        applyRows(std::move(rows));
    return changed;
}

// Works from m_outline and m_paragraphs, which must already be the new ones, while m_rows and
// m_paragraphRowCount must still be the old ones. It appends to m_paragraphStarts, so that has to
// be empty on entry.
std::vector<LiveOutlineRow> LiveOutlineRowModel::buildRows(const std::vector<LiveOutlineParagraph> &previous,
                                                           const std::vector<qsizetype> &previousStarts,
                                                           bool sameWording, qsizetype &paragraphRowCount)
{
    std::vector<LiveOutlineRow> rows;
    if (!m_outline)
        return rows;
    const LiveOutlineWording script = wording();
    const LiveOutlineTagMeaning meaning = m_outline->tagMeaning();
    // Sentences in the Chinese scripts are joined without a space.
    const QString separator = script.script == LiveOutlineWording::Script::english ? QStringLiteral(" ") : QString();
    for (qsizetype index = 0; index < qsizetype(m_paragraphs.size()); ++index) {
        const LiveOutlineParagraph &paragraph = m_paragraphs[size_t(index)];
        m_paragraphStarts.push_back(qsizetype(rows.size()));
        // Paragraphs are compared at the same index only, because the rows carry that index and
        // the header shows it as a number. A paragraph that moved is built anew even when its
        // content is equal.
        if (sameWording && index < qsizetype(previous.size()) && previous[size_t(index)] == paragraph) {
            const qsizetype first = previousStarts[size_t(index)];
            // The last old paragraph has no following start and ends where the paragraph rows
            // ended, before any terms. With old starts 0 and 3 and a count of 5, paragraph 0 is
            // rows 0 to 2 and paragraph 1 is rows 3 and 4.
            const qsizetype end = size_t(index) + 1 < previousStarts.size() ? previousStarts[size_t(index) + 1]
                                                                            : m_paragraphRowCount;
            rows.insert(rows.end(), m_rows.begin() + first, m_rows.begin() + end);
            continue;
        }
        const QString id = paragraph.id();
        LiveOutlineRow header;
        header.kind = LiveOutlineRow::Kind::paragraphHeader;
        header.key = QStringLiteral("header:") + id;
        header.paragraph = index;
        header.text = headerText(index + 1, paragraph.heading);
        header.detail = paragraph.timeRangeLabel();
        // Needs a paragraph with at least one point; front() of an empty vector is undefined.
        header.point = paragraph.points.front();
        rows.push_back(std::move(header));

        if (!paragraph.unflagged.empty()) {
            LiveOutlineRow prose;
            prose.kind = LiveOutlineRow::Kind::prose;
            prose.key = QStringLiteral("prose:") + id;
            prose.paragraph = index;
            for (const LiveOutlinePoint &point : paragraph.unflagged) {
                if (!prose.sentences.empty())
                    prose.text += separator;
                // Taken after the separator, so it is the offset of the sentence's first
                // character. "Hi." and "Go." in English give the text "Hi. Go." with starts 0 and
                // 4. Starts and sentences stay parallel, one entry each per point.
                prose.sentenceStarts.push_back(prose.text.size());
                prose.text += point.text.trimmed();
                prose.sentences.push_back(point);
            }
            rows.push_back(std::move(prose));
        }

        for (const LiveOutlinePoint &point : paragraph.flagged) {
            LiveOutlineRow row;
            row.kind = LiveOutlineRow::Kind::point;
            row.key = QStringLiteral("point:") + point.id;
            row.paragraph = index;
            row.text = point.text;
            row.detail = QLatin1Char('[') + LiveOutlineParagraph::timeText(point.startMs) + QLatin1Char(']');
            row.tag = chipLabel(point.level, meaning, script).value_or(QString());
            row.level = point.level;
            row.point = point;
            rows.push_back(std::move(row));
        }
    }
    // Counted before the terms are added, so the search for a point and the next build leave the
    // term rows out.
    paragraphRowCount = qsizetype(rows.size());

    if (!m_outline->terms().empty()) {
        LiveOutlineRow heading;
        heading.kind = LiveOutlineRow::Kind::termsHeading;
        heading.key = QStringLiteral("terms");
        heading.text = QStringLiteral("Terms");
        rows.push_back(std::move(heading));
        qsizetype position = 0;
        for (const LiveOutlineTerm &term : m_outline->terms()) {
            LiveOutlineRow row;
            row.kind = LiveOutlineRow::Kind::term;
            // Terms are keyed by position, so a reworded term keeps its key and changes in place,
            // and equal terms still get distinct keys.
            row.key = QStringLiteral("term:") + QString::number(position++);
            row.text = script.termLabel(term);
            row.detail = term.definition;
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

void LiveOutlineRowModel::applyRows(std::vector<LiveOutlineRow> rows)
{
    // The rows both lists begin and end with stay; what lies between is changed in place
    // when it is the same rows, else removed and inserted.
    const qsizetype oldCount = qsizetype(m_rows.size());
    const qsizetype newCount = qsizetype(rows.size());
    qsizetype head = 0;
    while (head < oldCount && head < newCount && m_rows[size_t(head)] == rows[size_t(head)])
        ++head;
    qsizetype tail = 0;
    // The bounds keep the tail from overlapping the head when rows repeat or one list is a prefix
    // of the other.
    while (tail < oldCount - head && tail < newCount - head
           && m_rows[size_t(oldCount - 1 - tail)] == rows[size_t(newCount - 1 - tail)])
        ++tail;
    const qsizetype oldEnd = oldCount - tail; // exclusive
    const qsizetype newEnd = newCount - tail;

    // Rows that keep their place and key but show something else change in place.
    qsizetype sameKeys = 0;
    // Old keys a, b, c and new keys a, b, c, d, with only b's text changed, give head 1, tail 0
    // and sameKeys 2: rows 1 and 2 are reported as changed and row 3 is inserted.
    while (head + sameKeys < oldEnd && head + sameKeys < newEnd
           && m_rows[size_t(head + sameKeys)].key == rows[size_t(head + sameKeys)].key)
        ++sameKeys;
    for (qsizetype row = head; row < head + sameKeys; ++row)
        m_rows[size_t(row)] = std::move(rows[size_t(row)]);
    if (sameKeys > 0)
        Q_EMIT dataChanged(index(int(head)), index(int(head + sameKeys - 1)));
    const qsizetype from = head + sameKeys;

    // Removal comes first, so that the insertion below can use the same position. Each change of
    // m_rows sits between its begin and end call, as Qt's models require.
    if (oldEnd > from) {
        beginRemoveRows({}, int(from), int(oldEnd - 1));
        m_rows.erase(m_rows.begin() + from, m_rows.begin() + oldEnd);
        endRemoveRows();
    }
    if (newEnd > from) {
        beginInsertRows({}, int(from), int(newEnd - 1));
        m_rows.insert(m_rows.begin() + from, std::make_move_iterator(rows.begin() + from),
                      std::make_move_iterator(rows.begin() + newEnd));
        endInsertRows();
    }
}

// Changes only the role that marks the current row. An id that no row holds is kept all the same,
// and takes effect if a later outline brings that point.
void LiveOutlineRowModel::setCurrentPointID(std::optional<QString> pointID)
{
    if (pointID == m_currentPointID)
        return;
    // Looked up before the id is overwritten. Both lookups can give the same prose row when the
    // mark moves between two of its sentences; the row is still reported, since a different
    // sentence is now current.
    const std::optional<qsizetype> before = m_currentPointID ? rowOfPoint(*m_currentPointID) : std::nullopt;
    m_currentPointID = std::move(pointID);
    const std::optional<qsizetype> after = m_currentPointID ? rowOfPoint(*m_currentPointID) : std::nullopt;
    for (const std::optional<qsizetype> &row : {before, after}) {
        if (row)
            Q_EMIT dataChanged(index(int(*row)), index(int(*row)), {isCurrentRole});
    }
}

std::optional<qsizetype> LiveOutlineRowModel::rowOfPoint(const QString &pointID) const
{
    for (qsizetype row = 0; row < m_paragraphRowCount; ++row) {
        const LiveOutlineRow &candidate = m_rows[size_t(row)];
        // The kind is checked because a header also carries its paragraph's first point and must
        // not be found in its place.
        if (candidate.kind == LiveOutlineRow::Kind::point && candidate.point && candidate.point->id == pointID)
            return row;
        if (candidate.kind == LiveOutlineRow::Kind::prose
            && std::ranges::any_of(candidate.sentences,
                                   [&](const LiveOutlinePoint &sentence) { return sentence.id == pointID; }))
            return row;
    }
    return std::nullopt;
}

bool LiveOutlineRowModel::isCurrent(qsizetype row) const
{
    if (!m_currentPointID || row < 0 || row >= qsizetype(m_rows.size()))
        return false;
    const LiveOutlineRow &candidate = m_rows[size_t(row)];
    if (candidate.kind == LiveOutlineRow::Kind::point)
        return candidate.point && candidate.point->id == *m_currentPointID;
    // Gives false for headers and terms, as only prose rows have a current sentence.
    return currentSentence(row).has_value();
}

std::optional<qsizetype> LiveOutlineRowModel::currentSentence(qsizetype row) const
{
    if (!m_currentPointID || row < 0 || row >= qsizetype(m_rows.size()))
        return std::nullopt;
    const LiveOutlineRow &candidate = m_rows[size_t(row)];
    if (candidate.kind != LiveOutlineRow::Kind::prose)
        return std::nullopt;
    const auto found = std::ranges::find_if(
        candidate.sentences, [&](const LiveOutlinePoint &sentence) { return sentence.id == *m_currentPointID; });
    if (found == candidate.sentences.end())
        return std::nullopt;
    return qsizetype(found - candidate.sentences.begin());
}

// The gap depends on the row below: 12 above a paragraph header or the terms heading, 8 above a
// term, 4 above prose or a point. The last row and an index out of range get 0.
int LiveOutlineRowModel::spacingAfter(qsizetype row) const
{
    if (row < 0 || row + 1 >= qsizetype(m_rows.size()))
        return 0;
    const LiveOutlineRow::Kind next = m_rows[size_t(row + 1)].kind;
    if (next == LiveOutlineRow::Kind::paragraphHeader || next == LiveOutlineRow::Kind::termsHeading)
        return paragraphSpacing;
    if (next == LiveOutlineRow::Kind::term)
        return termSpacing;
    return insideParagraphSpacing;
}

// Takes the index of a paragraph, as the rows carry it, not the number of a row.
std::optional<LiveOutlinePoint> LiveOutlineRowModel::pointForLink(qsizetype paragraph, const QUrl &link) const
{
    if (paragraph < 0 || paragraph >= qsizetype(m_paragraphs.size()))
        return std::nullopt;
    return m_paragraphs[size_t(paragraph)].pointForLink(link);
}

std::optional<QString> LiveOutlineRowModel::riskLegend(LiveOutlineTagMeaning meaning, LiveOutlineWording wording)
{
    if (meaning != LiveOutlineTagMeaning::risk)
        return std::nullopt;
    switch (wording.script) {
    case LiveOutlineWording::Script::simplified:
        return QStringLiteral("高风险 = 风险最严重");
    case LiveOutlineWording::Script::traditional:
        return QStringLiteral("高風險 = 風險最嚴重");
    case LiveOutlineWording::Script::english:
        break;
    }
    return QStringLiteral("High risk = most severe risk");
}

QString LiveOutlineRowModel::accessibleText(const LiveOutlineRow &row)
{
    switch (row.kind) {
    case LiveOutlineRow::Kind::paragraphHeader:
        return row.text + QStringLiteral(", ") + row.detail;
    case LiveOutlineRow::Kind::point:
        // The time is made from the point again because the row's detail has it in brackets.
        return row.tag + QStringLiteral(", ") + LiveOutlineParagraph::timeText(row.point ? row.point->startMs : 0)
               + QStringLiteral(", ") + row.text;
    case LiveOutlineRow::Kind::term:
        return row.detail.isEmpty() ? row.text : row.text + QStringLiteral(", ") + row.detail;
    case LiveOutlineRow::Kind::prose:
    case LiveOutlineRow::Kind::termsHeading:
        break;
    }
    return row.text;
}

std::optional<QString> LiveOutlineRowModel::selectableText(const LiveOutlineRow &row, bool hasJump)
{
    switch (row.kind) {
    case LiveOutlineRow::Kind::point:
        return row.text;
    case LiveOutlineRow::Kind::term:
        return row.detail.isEmpty() ? row.text : row.text + QLatin1Char('\n') + row.detail;
    case LiveOutlineRow::Kind::prose:
        // Prose that can be jumped from offers no selectable text; flagged points and terms offer
        // theirs either way.
        if (!hasJump)
            return row.text;
        break;
    case LiveOutlineRow::Kind::paragraphHeader:
    case LiveOutlineRow::Kind::termsHeading:
        break;
    }
    return std::nullopt;
}

QString LiveOutlineRowModel::jumpText(qint64 ms)
{
    return QStringLiteral("Jump to ") + LiveOutlineParagraph::timeText(ms);
}

int LiveOutlineRowModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LiveOutlineRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const LiveOutlineRow &row = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return row.text;
    case Qt::AccessibleTextRole:
        return accessibleText(row);
    case kindRole:
        return int(row.kind);
    case detailRole:
        return row.detail;
    case tagRole:
        return row.tag;
    case levelRole:
        return int(row.level);
    case isCurrentRole:
        return isCurrent(index.row());
    case keyRole:
        return row.key;
    default:
        return {};
    }
}
