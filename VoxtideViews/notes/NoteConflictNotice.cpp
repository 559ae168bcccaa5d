/*
 * Shows a note's conflict as a small card with a review button. The owner may call setConflict as
 * often as it likes: each call stores the conflict, shows or hides the card and takes its words
 * from the review sheet, so that both say the same. A click hands the stored conflict to the
 * callback given at construction.
 */
#include "notes/NoteConflictNotice.h"

#include "kit/AccessibilityAnnouncement.h"
#include "kit/BorderlessButton.h"
#include "kit/LineSymbol.h"
#include "kit/PlainTextLabel.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "notes/NoteConflictReviewSheet.h"
#include "style/WorkbenchStyle.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

NoteConflictNotice::NoteConflictNotice(ReviewAction review, QWidget *parent)
    : QWidget(parent)
    , m_onReview(std::move(review))
    , m_symbol(new LineSymbol(this))
    , m_text(new PlainTextLabel(QString(), this))
    , m_review(new BorderlessButton(this))
{
    setObjectName(QStringLiteral("note-conflict-notice"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    m_symbol->setSymbol(QStringLiteral("exclamationmark.arrow.triangle.2.circlepath"), 0.9);
    m_symbol->setFont(textStyleFont(TextStyle::caption));
    m_symbol->setColor(WorkbenchStyle::warning());
    const QFont semibold = textStyleFont(TextStyle::caption, QFont::DemiBold);
    m_text->setFont(semibold);
    m_text->setWordWrap(true);
    m_review->setText(QStringLiteral("Review"));
    m_review->setFont(semibold);
    m_review->setObjectName(QStringLiteral("review-note-conflict"));
    m_review->setAccessibleName(QStringLiteral("Review note conflict"));
    m_review->setToolTip(QStringLiteral("Review note conflict"));
    connect(m_review, &QAbstractButton::clicked, this, [this] {
        // Read at the click rather than captured, so the callback gets the conflict set last.
        if (m_conflict && m_onReview)
            m_onReview(*m_conflict);
    });
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 1);
    row->addWidget(m_review, 0, Qt::AlignVCenter);
    // Hidden explicitly, so that showing the parent does not bring up an empty card before a
    // conflict is set.
    setVisible(false);
}

NoteConflictNotice::~NoteConflictNotice() = default;

QString NoteConflictNotice::text() const
{
    return m_text->text();
}

void NoteConflictNotice::setConflict(const std::optional<NoteConflictSnapshot> &conflict)
{
    // Worked out before m_conflict is overwritten, since it compares the old note with the new.
    // Another conflict of the same note stays silent; none, then the same note again, is announced
    // anew.
    const bool arrives = conflict && (!m_conflict || m_conflict->noteId != conflict->noteId);
    m_conflict = conflict;
    setVisible(conflict.has_value());
    if (!conflict)
        return;
    m_text->setText(NoteConflictReviewSheet::subtitle(conflict->reason));
    setAccessibleName(QStringLiteral("Review note conflict"));
    setAccessibleDescription(m_text->text());
    if (arrives)
        announceForAccessibility(this, m_text->text());
}

void NoteConflictNotice::paintEvent(QPaintEvent *)
{
    // The warning colour, faint, on a rounded card, so that the notice reads apart from the
    // note's own text.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = ViewEnvironment::color(WorkbenchStyle::warning());
    QColor border = fill;
    fill.setAlphaF(0.10);
    border.setAlphaF(0.35);
    QPainterPath shape;
    // Half a pixel in, the border fills whole pixels: at a width of 200 the path runs from 0.5 to
    // 199.5 and its stroke from 0 to 200.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(border, 1));
    painter.drawPath(shape);
}
