/*
 * Passes the rows of another model through and computes its own roles on demand from the
 * languages, label flags and highlights set here. Each setter returns early when nothing differs,
 * stores the new values and then emits dataChanged() for just the roles they affect. view() is the
 * single place where the source is switched: setRows() wraps it in the update signals, while the
 * constructor and the fallback for destroyed rows call it without them.
 */
#include "captions/CaptionStageModel.h"

#include "captions/CaptionStyle.h"
#include "insights/LiveOutlineWording.h"

CaptionStageModel::CaptionStageModel(CaptionRowModel &ownRows, QObject *parent)
    : QIdentityProxyModel(parent)
    , m_ownRows(&ownRows)
{
    view(ownRows);
}

void CaptionStageModel::setRows(CaptionRowModel *rows)
{
    CaptionRowModel &next = rows ? *rows : *m_ownRows;
    // Setting the same rows again must not reset the model, which would cost attached views their
    // state.
    if (&next == m_rows)
        return;
    Q_EMIT rowsAboutToUpdate();
    view(next);
    Q_EMIT rowsUpdated();
}

void CaptionStageModel::view(CaptionRowModel &rows)
{
    // Only the connections made here are cut; the proxy manages its own to the source. When the
    // viewed rows are destroyed, this also disconnects the handler that is running, which Qt
    // allows.
    for (const QMetaObject::Connection &connection : std::as_const(m_rowsConnections))
        disconnect(connection);
    m_rowsConnections.clear();
    // Set before setSourceModel(), because its reset can make views call data(), which reads the
    // rows through m_rows.
    m_rows = &rows;
    m_rowsConnections.append(
        connect(&rows, &CaptionRowModel::rowsAboutToUpdate, this, &CaptionStageModel::rowsAboutToUpdate));
    m_rowsConnections.append(connect(&rows, &CaptionRowModel::rowsUpdated, this, &CaptionStageModel::rowsUpdated));
    if (&rows != m_ownRows) {
        // Connected before the proxy's own watch of its source, so that this runs first: no
        // row of the dying model is read, and no change is animated from it.
        m_rowsConnections.append(connect(&rows, &QObject::destroyed, this, [this] { view(*m_ownRows); }));
    }
    setSourceModel(&rows);
}

void CaptionStageModel::setLanguages(LanguageCode sourceLanguage, LanguageCode targetLanguage)
{
    if (sourceLanguage == m_sourceLanguage && targetLanguage == m_targetLanguage)
        return;
    // Compared before m_targetLanguage is overwritten. Two target languages may share one outline
    // wording, and then the tags read as before and only the labels are announced.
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
    // A new outline point marks a caption or two: only their rows change, unless the meaning
    // (and with it every tag) did, or so many rows did that one signal for all says it better.
    constexpr qsizetype mostRowsOneByOne = 32;
    QList<QString> changed;
    // The first loop finds new and altered levels, the second finds keys that are gone, so no key
    // is listed twice. Both stop once the list holds 33 entries, which is enough to know that the
    // limit of 32 is passed: 32 changes are still signalled row by row, 33 as one signal for all
    // rows.
    if (meaning == m_meaning) {
        for (auto it = highlights.cbegin(); it != highlights.cend() && changed.size() <= mostRowsOneByOne; ++it) {
            const auto was = m_highlights.constFind(it.key());
            if (was == m_highlights.cend() || *was != it.value())
                changed.append(it.key());
        }
        for (auto it = m_highlights.cbegin(); it != m_highlights.cend() && changed.size() <= mostRowsOneByOne; ++it) {
            if (!highlights.contains(it.key()))
                changed.append(it.key());
        }
    }
    const bool everyRow = meaning != m_meaning || changed.size() > mostRowsOneByOne;
    // Stored before any signal goes out, since listeners answer dataChanged() by reading data().
    // The comparison above needed the old highlights, so it has to come first.
    m_highlights = std::move(highlights);
    m_meaning = meaning;
    const QList<int> roles{levelRole, Qt::AccessibleDescriptionRole};
    if (everyRow) {
        announceAccessibilityChange(roles);
        return;
    }
    for (const QString &pairID : std::as_const(changed)) {
        // A highlight may name a pair that has no row here. It is kept without a signal, and
        // level() finds it by its ID if such a row appears later.
        if (const std::optional<qsizetype> row = rowOf(pairID))
            Q_EMIT dataChanged(index(int(*row)), index(int(*row)), roles);
    }
}

// The emptiness check keeps the last row from becoming -1, which would give an invalid index.
void CaptionStageModel::announceAccessibilityChange(const QList<int> &roles)
{
    // One signal for all rows: these values are read only for the rows on screen.
    if (!m_rows->isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows->size() - 1)), roles);
}

std::optional<LiveOutlineLevel> CaptionStageModel::level(const QString &pairID) const
{
    if (const auto found = m_highlights.constFind(pairID); found != m_highlights.cend())
        return *found;
    return std::nullopt;
}

QString CaptionStageModel::accessibilityValue(const QString &pairID) const
{
    // The value is empty in two cases: the pair has no level, or tagLabel() has no tag for that
    // level and meaning.
    const std::optional<LiveOutlineLevel> rowLevel = level(pairID);
    if (!rowLevel)
        return {};
    return tagLabel(*rowLevel, m_meaning, LiveOutlineWording(m_targetLanguage)).value_or(QString());
}

QString CaptionStageModel::announcementText(qsizetype row) const
{
    return captionAccessibilityLabel(pair(row), m_sourceLanguage, m_targetLanguage, m_showsSource, false);
}

QModelIndex CaptionStageModel::index(int row, int column, const QModelIndex &parent) const
{
    return QIdentityProxyModel::index(row, column, parent);
}

QVariant CaptionStageModel::data(const QModelIndex &index, int role) const
{
    // Refuses foreign, out-of-range and nested indexes, so the cases below can use index.row()
    // without checks of their own.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::AccessibleTextRole:
        return captionAccessibilityLabel(pair(index.row()), m_sourceLanguage, m_targetLanguage, m_showsSource,
                                         m_showsTimestamps);
    case Qt::AccessibleDescriptionRole:
        return accessibilityValue(pair(index.row()).id);
    case levelRole:
        // The level goes out as a plain number. A row without one gives an invalid value rather
        // than 0, so the two cannot be confused.
        if (const std::optional<LiveOutlineLevel> rowLevel = level(pair(index.row()).id))
            return int(*rowLevel);
        return {};
    default:
        return QIdentityProxyModel::data(index, role);
    }
}

QHash<int, QByteArray> CaptionStageModel::roleNames() const
{
    // Starts from the names the proxy already has, so the source's roles stay reachable by name
    // beside the added one.
    QHash<int, QByteArray> names = QIdentityProxyModel::roleNames();
    names.insert(levelRole, "level");
    return names;
}
