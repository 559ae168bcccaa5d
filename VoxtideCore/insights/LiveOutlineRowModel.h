#pragma once

#include "insights/LiveOutlineWording.h"
#include "model/LiveOutline.h"

#include <QAbstractListModel>
#include <QString>

#include <optional>
#include <vector>

// One row of an outline as a list draws it.
struct LiveOutlineRow
{
    enum class Kind {
        paragraphHeader, // "3. Heading" and the paragraph's time range
        prose,           // the paragraph's untagged points as one text
        point,           // a tagged point with its chip and time stamp
        termsHeading,    // "Terms"
        term,            // a term and its definition
    };

    Kind kind = Kind::paragraphHeader;
    // Stays the same while the row shows the same thing: the paragraph's first point for its
    // header and prose, the point's id, the term's place.
    QString key;
    qsizetype paragraph = -1; // the paragraph it belongs to; -1 for the terms
    QString text;             // header: "3." or "3. Heading"; prose, point: text; term: its label
    QString detail;           // header: time range; point: "[mm:ss]"; term: definition
    QString tag;              // point: the chip's text, empty when its level carries none
    LiveOutlineLevel level = LiveOutlineLevel::note;
    // The point a click on the row's time (or the header) goes to.
    std::optional<LiveOutlinePoint> point;
    // Prose: the points it is made of, and where each one's text starts in `text`.
    std::vector<LiveOutlinePoint> sentences;
    std::vector<qsizetype> sentenceStarts;

    friend bool operator==(const LiveOutlineRow &, const LiveOutlineRow &) = default;
};

// The rows of a live outline: per paragraph its header, its prose (when it has untagged
// points) and one row per tagged point, then the terms under their heading.
//
// The paragraphs are worked out once per change of the outline, never while painting. A new
// outline is compared with the rows shown: the rows that stayed are left alone, so a point
// that arrives changes the last paragraph's rows (and the previous paragraph's end time)
// and nothing else.
//
// Main thread only.
class LiveOutlineRowModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LiveOutlineRowModel)

public:
    enum Role {
        kindRole = Qt::UserRole + 1, // int, LiveOutlineRow::Kind
        detailRole,                  // QString
        tagRole,                     // QString
        levelRole,                   // int, LiveOutlineLevel
        isCurrentRole,               // bool
        keyRole,                     // QString
    };

    explicit LiveOutlineRowModel(QObject *parent = nullptr);
    ~LiveOutlineRowModel() override;

    // Returns whether any row changed.
    bool setOutline(std::optional<LiveOutline> outline);
    // The point playing now, marked; none marks nothing.
    void setCurrentPointID(std::optional<QString> pointID);

    [[nodiscard]] const std::optional<LiveOutline> &outline() const { return m_outline; }
    [[nodiscard]] const std::vector<LiveOutlineParagraph> &paragraphs() const { return m_paragraphs; }
    [[nodiscard]] const std::vector<LiveOutlineRow> &rows() const { return m_rows; }
    [[nodiscard]] const LiveOutlineRow &row(qsizetype row) const { return m_rows[size_t(row)]; }
    [[nodiscard]] const std::optional<QString> &currentPointID() const { return m_currentPointID; }
    [[nodiscard]] LiveOutlineWording wording() const;
    // The rows of the paragraphs; the terms follow them.
    [[nodiscard]] qsizetype paragraphRowCount() const { return m_paragraphRowCount; }
    // Whether the row shows the point playing now.
    [[nodiscard]] bool isCurrent(qsizetype row) const;
    // Of a prose row: which of its sentences is the point playing now, if one is.
    [[nodiscard]] std::optional<qsizetype> currentSentence(qsizetype row) const;

    // Points between the rows below `row`: 12 between paragraphs and before the terms, 8
    // between the terms' rows, 4 inside a paragraph, none after the last row.
    [[nodiscard]] int spacingAfter(qsizetype row) const;

    // The point an "outline-point:<index>" link of a paragraph's prose stands for. Any other
    // link, or an index out of range, stands for none.
    [[nodiscard]] std::optional<LiveOutlinePoint> pointForLink(qsizetype paragraph, const QUrl &link) const;

    // "High risk = most severe risk" in the outline's script, for a risk outline only.
    [[nodiscard]] static std::optional<QString> riskLegend(LiveOutlineTagMeaning meaning, LiveOutlineWording wording);
    // What a screen reader says for the row: for a point its tag, time and text.
    [[nodiscard]] static QString accessibleText(const LiveOutlineRow &row);
    // What a reader may copy of the row: a point's text and a term with its definition
    // always, the prose only while its sentences are not links (`hasJump` false); headers
    // are buttons, not text. None when the row offers nothing.
    [[nodiscard]] static std::optional<QString> selectableText(const LiveOutlineRow &row, bool hasJump);
    // "Jump to 01:23".
    [[nodiscard]] static QString jumpText(qint64 ms);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    // The rows of the paragraphs of the outline held; a paragraph equal to the one at its
    // place before (in `previous`, whose rows begin at `previousStarts`) takes its rows
    // again instead of being worded anew.
    [[nodiscard]] std::vector<LiveOutlineRow> buildRows(const std::vector<LiveOutlineParagraph> &previous,
                                                        const std::vector<qsizetype> &previousStarts,
                                                        bool sameWording, qsizetype &paragraphRowCount);
    void applyRows(std::vector<LiveOutlineRow> rows);
    [[nodiscard]] std::optional<qsizetype> rowOfPoint(const QString &pointID) const;

    std::optional<LiveOutline> m_outline;
    std::vector<LiveOutlineParagraph> m_paragraphs;
    // The first row of each paragraph.
    std::vector<qsizetype> m_paragraphStarts;
    std::vector<LiveOutlineRow> m_rows;
    qsizetype m_paragraphRowCount = 0;
    std::optional<QString> m_currentPointID;
};
