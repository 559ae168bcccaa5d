#pragma once

#include "captions/CaptionRowModel.h"
#include "captions/CaptionTimelinePair.h"
#include "model/LanguageCode.h"
#include "model/LiveOutline.h"

#include <QIdentityProxyModel>

#include <optional>
#include <vector>

// One caption stage's view of a caption row model: the same rows, row for row and change for
// change (a caption appended is one inserted row here too), plus what only this stage knows.
// Its accessibility roles carry what a screen reader says for each row in this stage's
// languages and style: the row's label (AccessibleTextRole) and the outline level's tag as its
// value (AccessibleDescriptionRole); levelRole is the row's level among this stage's
// highlights. It holds no rows of its own. Main thread only.
class CaptionStageModel final : public QIdentityProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaptionStageModel)

public:
    enum Role {
        pairIDRole = CaptionRowModel::pairIDRole,     // QString
        startMsRole = CaptionRowModel::startMsRole,   // qint64
        levelRole = CaptionRowModel::firstViewRole,   // int (LiveOutlineLevel), invalid without a level
    };

    // Views `ownRows` until other rows are set; they must outlive it.
    explicit CaptionStageModel(CaptionRowModel &ownRows, QObject *parent = nullptr);

    // Views `rows` (none: the own rows) from now on, a reset of this model between
    // rowsAboutToUpdate() and rowsUpdated(). Rows destroyed while viewed leave it on the
    // own rows.
    void setRows(CaptionRowModel *rows);
    [[nodiscard]] const CaptionRowModel &rows() const { return *m_rows; }

    // What the accessibility roles are worded from.
    void setLanguages(LanguageCode sourceLanguage, LanguageCode targetLanguage);
    void setLabelFlags(bool showsSource, bool showsTimestamps);
    void setHighlights(CaptionHighlights highlights, LiveOutlineTagMeaning meaning);

    [[nodiscard]] const std::vector<CaptionTimelinePair> &pairs() const { return m_rows->rows(); }
    [[nodiscard]] const CaptionTimelinePair &pair(qsizetype row) const { return m_rows->row(row); }
    [[nodiscard]] std::optional<qsizetype> rowOf(const QString &pairID) const { return m_rows->rowOf(pairID); }
    [[nodiscard]] std::optional<LiveOutlineLevel> level(const QString &pairID) const;
    [[nodiscard]] const CaptionHighlights &highlights() const { return m_highlights; }
    [[nodiscard]] LiveOutlineTagMeaning highlightMeaning() const { return m_meaning; }
    [[nodiscard]] LanguageCode sourceLanguage() const { return m_sourceLanguage; }
    [[nodiscard]] LanguageCode targetLanguage() const { return m_targetLanguage; }

    // The row's value for assistive technologies: the outline level's tag in the wording
    // of the target language, or empty text.
    [[nodiscard]] QString accessibilityValue(const QString &pairID) const;

    // What a screen reader says when the row's caption is new: its label without the time
    // stamp.
    [[nodiscard]] QString announcementText(qsizetype row) const;

    // A list has one column: the column may be left out.
    [[nodiscard]] QModelIndex index(int row, int column = 0, const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    // Around each change of the rows viewed (CaptionRowModel's), and around a switch to
    // other rows.
    void rowsAboutToUpdate();
    void rowsUpdated();

private:
    void announceAccessibilityChange(const QList<int> &roles);
    void view(CaptionRowModel &rows);

    CaptionRowModel *m_ownRows;
    CaptionRowModel *m_rows = nullptr;
    QList<QMetaObject::Connection> m_rowsConnections;
    LanguageCode m_sourceLanguage = LanguageCode::english;
    LanguageCode m_targetLanguage = LanguageCode::english;
    bool m_showsSource = true;
    bool m_showsTimestamps = true;
    CaptionHighlights m_highlights;
    LiveOutlineTagMeaning m_meaning{};
};
