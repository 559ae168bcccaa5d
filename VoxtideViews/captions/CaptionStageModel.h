#pragma once

#include "captions/CaptionPairsCache.h"
#include "captions/CaptionTimelinePair.h"
#include "model/LanguageCode.h"
#include "model/LiveOutline.h"

#include <QAbstractListModel>

#include <optional>
#include <span>
#include <vector>

// The caption stage's own copy of its rows, one list row per caption pair, oldest first.
//
// setPairs() turns a new set of pairs into the smallest change it can tell: a caption
// appended to a growing transcript is one inserted row, a caption whose translation grew is
// one changed row, so a view repaints and measures that row alone. The accessibility roles
// carry what a screen reader says for each row: its label (AccessibleTextRole) and the
// outline level's tag as its value (AccessibleDescriptionRole). Main thread only.
class CaptionStageModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaptionStageModel)

public:
    enum Role {
        pairIDRole = Qt::UserRole + 1, // QString
        startMsRole,                   // qint64
        levelRole,                     // int (LiveOutlineLevel), invalid without a level
    };

    explicit CaptionStageModel(QObject *parent = nullptr);

    // `change` tells how `pairs` differ from the rows held; when it does not describe the
    // rows held (other row counts), the model finds the common start itself.
    void setPairs(std::span<const CaptionTimelinePair> pairs, const CaptionPairsChange &change);
    void setPairs(std::span<const CaptionTimelinePair> pairs);

    // What the accessibility roles are worded from.
    void setLanguages(LanguageCode sourceLanguage, LanguageCode targetLanguage);
    void setLabelFlags(bool showsSource, bool showsTimestamps);
    void setHighlights(CaptionHighlights highlights, LiveOutlineTagMeaning meaning);

    [[nodiscard]] const std::vector<CaptionTimelinePair> &pairs() const { return m_pairs; }
    [[nodiscard]] const CaptionTimelinePair &pair(qsizetype row) const { return m_pairs[size_t(row)]; }
    [[nodiscard]] std::optional<qsizetype> rowOf(const QString &pairID) const;
    [[nodiscard]] std::optional<LiveOutlineLevel> level(const QString &pairID) const;
    [[nodiscard]] const CaptionHighlights &highlights() const { return m_highlights; }
    [[nodiscard]] LiveOutlineTagMeaning highlightMeaning() const { return m_meaning; }
    [[nodiscard]] LanguageCode sourceLanguage() const { return m_sourceLanguage; }
    [[nodiscard]] LanguageCode targetLanguage() const { return m_targetLanguage; }

    // The row's value for assistive technologies: the outline level's tag in the wording
    // of the target language, or empty text.
    [[nodiscard]] QString accessibilityValue(const QString &pairID) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    // Replaces the rows from `first` on with those of `pairs`.
    void replaceTail(std::span<const CaptionTimelinePair> pairs, qsizetype first);
    void announceAccessibilityChange(const QList<int> &roles);

    std::vector<CaptionTimelinePair> m_pairs;
    // Row of each pair id, built on first lookup and kept while rows are only appended.
    mutable QHash<QString, qsizetype> m_rowByID;
    mutable qsizetype m_indexedRows = 0;
    LanguageCode m_sourceLanguage = LanguageCode::english;
    LanguageCode m_targetLanguage = LanguageCode::english;
    bool m_showsSource = true;
    bool m_showsTimestamps = true;
    CaptionHighlights m_highlights;
    LiveOutlineTagMeaning m_meaning{};
};
