#pragma once

#include "notestore/NoteConflictSnapshot.h"

#include <QWidget>

#include <functional>
#include <optional>

class BorderlessButton;
class LineSymbol;
class QLabel;

// What the note page says while its note waits for a conflict review: the conflict symbol in
// the warning colour, why the note could not be synced, and "Review", which opens the review
// of that conflict. Hidden while the note has none. A screen reader hears the notice when it
// comes up for a note, not on every refresh.
//
// Main thread only.
class NoteConflictNotice final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteConflictNotice)

public:
    using ReviewAction = std::function<void(const NoteConflictSnapshot &conflict)>;

    NoteConflictNotice(ReviewAction review, QWidget *parent = nullptr);
    ~NoteConflictNotice() override;

    // The note's first conflict, or none.
    void setConflict(const std::optional<NoteConflictSnapshot> &conflict);
    [[nodiscard]] const std::optional<NoteConflictSnapshot> &conflict() const { return m_conflict; }
    [[nodiscard]] BorderlessButton *reviewButton() const { return m_review; }
    [[nodiscard]] QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ReviewAction m_onReview;
    std::optional<NoteConflictSnapshot> m_conflict;
    LineSymbol *m_symbol;
    QLabel *m_text;
    BorderlessButton *m_review;
};
