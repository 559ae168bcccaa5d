#include "captions/CaptionStageModel.h"

#include "captions/CaptionStyle.h"
#include "insights/LiveOutlineWording.h"

#include <algorithm>

CaptionStageModel::CaptionStageModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void CaptionStageModel::setPairs(std::span<const CaptionTimelinePair> pairs, const CaptionPairsChange &change)
{
    const auto held = qsizetype(m_pairs.size());
    const auto count = qsizetype(pairs.size());
    // A change computed against other rows than these (the host switched transcripts, or
    // skipped an update) says nothing about them.
    if (change.oldRowCount != held || change.newRowCount != count || change.firstChangedRow < 0
        || change.firstChangedRow > std::min(held, count)) {
        setPairs(pairs);
        return;
    }
    replaceTail(pairs, change.firstChangedRow);
}

void CaptionStageModel::setPairs(std::span<const CaptionTimelinePair> pairs)
{
    const auto common = std::min(m_pairs.size(), pairs.size());
    const auto firstDifferent = std::mismatch(m_pairs.begin(), m_pairs.begin() + qsizetype(common), pairs.begin());
    replaceTail(pairs, qsizetype(firstDifferent.first - m_pairs.begin()));
}

void CaptionStageModel::replaceTail(std::span<const CaptionTimelinePair> pairs, qsizetype first)
{
    const auto held = qsizetype(m_pairs.size());
    const auto count = qsizetype(pairs.size());
    if (first < m_indexedRows) {
        for (qsizetype row = first; row < m_indexedRows; ++row) {
            const auto found = m_rowByID.constFind(m_pairs[size_t(row)].id);
            if (found != m_rowByID.cend() && *found >= first)
                m_rowByID.erase(found);
        }
        m_indexedRows = first;
    }

    // Rows held on both sides are changed in place, each run of really different rows
    // announced once: the pairing may hand back rows it paired again unchanged.
    const qsizetype overlapEnd = std::min(held, count);
    qsizetype runStart = -1;
    for (qsizetype row = first; row <= overlapEnd; ++row) {
        const bool differs = row < overlapEnd && !(m_pairs[size_t(row)] == pairs[size_t(row)]);
        if (differs) {
            m_pairs[size_t(row)] = pairs[size_t(row)];
            if (runStart < 0)
                runStart = row;
        } else if (runStart >= 0) {
            Q_EMIT dataChanged(index(int(runStart)), index(int(row - 1)));
            runStart = -1;
        }
    }
    if (count > held) {
        beginInsertRows({}, int(held), int(count - 1));
        m_pairs.insert(m_pairs.end(), pairs.begin() + held, pairs.end());
        endInsertRows();
    } else if (count < held) {
        beginRemoveRows({}, int(count), int(held - 1));
        m_pairs.erase(m_pairs.begin() + count, m_pairs.end());
        endRemoveRows();
    }
}

void CaptionStageModel::setLanguages(LanguageCode sourceLanguage, LanguageCode targetLanguage)
{
    if (sourceLanguage == m_sourceLanguage && targetLanguage == m_targetLanguage)
        return;
    const bool wordingChanged = LiveOutlineWording(targetLanguage) != LiveOutlineWording(m_targetLanguage);
    m_sourceLanguage = sourceLanguage;
    m_targetLanguage = targetLanguage;
    if (wordingChanged)
        announceAccessibilityChange({Qt::AccessibleTextRole, Qt::AccessibleDescriptionRole});
    else
        announceAccessibilityChange({Qt::AccessibleTextRole});
}

void CaptionStageModel::setLabelFlags(bool showsSource, bool showsTimestamps)
{
    if (showsSource == m_showsSource && showsTimestamps == m_showsTimestamps)
        return;
    m_showsSource = showsSource;
    m_showsTimestamps = showsTimestamps;
    announceAccessibilityChange({Qt::AccessibleTextRole});
}

void CaptionStageModel::setHighlights(CaptionHighlights highlights, LiveOutlineTagMeaning meaning)
{
    if (highlights == m_highlights && meaning == m_meaning)
        return;
    m_highlights = std::move(highlights);
    m_meaning = meaning;
    announceAccessibilityChange({levelRole, Qt::AccessibleDescriptionRole});
}

void CaptionStageModel::announceAccessibilityChange(const QList<int> &roles)
{
    // One signal for all rows: these values are read only for the rows on screen.
    if (!m_pairs.empty())
        Q_EMIT dataChanged(index(0), index(int(m_pairs.size() - 1)), roles);
}

std::optional<qsizetype> CaptionStageModel::rowOf(const QString &pairID) const
{
    if (const auto found = m_rowByID.constFind(pairID); found != m_rowByID.cend())
        return *found;
    while (m_indexedRows < qsizetype(m_pairs.size())) {
        const qsizetype row = m_indexedRows++;
        const QString &id = m_pairs[size_t(row)].id;
        if (!m_rowByID.contains(id))
            m_rowByID.insert(id, row);
        if (id == pairID)
            return m_rowByID.value(id);
    }
    return std::nullopt;
}

std::optional<LiveOutlineLevel> CaptionStageModel::level(const QString &pairID) const
{
    if (const auto found = m_highlights.constFind(pairID); found != m_highlights.cend())
        return *found;
    return std::nullopt;
}

QString CaptionStageModel::accessibilityValue(const QString &pairID) const
{
    const std::optional<LiveOutlineLevel> rowLevel = level(pairID);
    if (!rowLevel)
        return {};
    return tagLabel(*rowLevel, m_meaning, LiveOutlineWording(m_targetLanguage)).value_or(QString());
}

int CaptionStageModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_pairs.size());
}

QVariant CaptionStageModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CaptionTimelinePair &row = m_pairs[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        if (row.translation)
            return row.translation->text;
        return row.source ? row.source->text : QString();
    case Qt::AccessibleTextRole:
        return captionAccessibilityLabel(row, m_sourceLanguage, m_targetLanguage, m_showsSource, m_showsTimestamps);
    case Qt::AccessibleDescriptionRole:
        return accessibilityValue(row.id);
    case pairIDRole:
        return row.id;
    case startMsRole:
        return row.startMs;
    case levelRole:
        if (const std::optional<LiveOutlineLevel> rowLevel = level(row.id))
            return int(*rowLevel);
        return {};
    default:
        return {};
    }
}

QHash<int, QByteArray> CaptionStageModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(pairIDRole, "pairID");
    names.insert(startMsRole, "startMs");
    names.insert(levelRole, "level");
    return names;
}
