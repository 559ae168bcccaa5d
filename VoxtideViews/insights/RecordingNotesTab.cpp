/*
 * Paints a recording's notes as a column of cards and turns a click, a key or a screen reader's
 * press on one into a jump to the note's moment. The delegate's sizeHint and paint both lay a card
 * out through noteCardGeometry, so a row's height and its drawing come from the same sums. The
 * three ways of pressing meet in jumpFrom, which asks the model for the moment and emits
 * jumpRequested; the tab passes that signal on. The tab's setNotes fills the model, then shows
 * either the cards or the line for an empty list.
 */
#include "insights/RecordingNotesTab.h"

#include "insights/InsightLook.h"
#include "insights/RecordingNoteRowsModel.h"
#include "kit/AccessibleActionItem.h"
#include "kit/AccessibleItemViewList.h"
#include "kit/AccessibleViewRow.h"
#include "kit/LineLimitedText.h"
#include "kit/SymbolIcon.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr qreal noteCardPadding = 9;
constexpr qreal noteLineSpacing = 3;
constexpr int noteTextLines = 3;
constexpr qreal noteClockSpacing = 4;

QFont noteTitleFont()
{
    return textStyleFont(TextStyle::caption, QFont::DemiBold);
}

QFont noteBodyFont()
{
    return textStyleFont(TextStyle::caption2);
}

QFont noteTimeFont()
{
    return monospacedDigitsFont(TextStyle::caption2, QFont::DemiBold);
}

// A text laid out in lines of `width`, at most `maxLines` of them (0: no limit), the last
// one shown ending in "…" when the text goes on.
struct NoteWrappedText
{
    QFont font;
    QString text;
    qreal width = 0;
    int maxLines = 0;

    // Nothing is cached: height and paint each wrap the text again from the fields, so they agree
    // as long as the fields stay the same between the two calls.
    [[nodiscard]] qreal height() const { return lines().size() * QFontMetricsF(font).lineSpacing(); }
    [[nodiscard]] QStringList lines() const { return lineLimitedLines(text, font, width, maxLines); }
    void paint(QPainter &painter, QPointF at) const
    {
        painter.setFont(font);
        const QFontMetricsF metrics(font);
        for (const QString &line : lines()) {
            // drawText takes the baseline at a point, while `at` is the top of the line, hence the
            // ascent. `at` is a copy, so stepping it down does not move the caller's position.
            painter.drawText(QPointF(at.x(), at.y() + metrics.ascent()), line);
            at.ry() += metrics.lineSpacing();
        }
    }
};

// Where the parts of one card lie, from the row's top-left corner.
struct NoteCardGeometry
{
    QRectF card;
    NoteWrappedText title;
    QPointF titleAt;
    NoteWrappedText body;
    QPointF bodyAt;
    QRectF time;
    qreal rowHeight = 0;
};

// `y` runs down the card as each part is placed. With a title 28 high, a body 39 high and a time
// 13 high, the title is at 9, the body at 9 + 28 + 3 = 40 and the time at 40 + 39 + 3 = 82; the
// card is then 95 + 9 = 104 high, and its row 113, or 104 for the last.
NoteCardGeometry noteCardGeometry(const QModelIndex &index, qreal width)
{
    NoteCardGeometry geometry;
    // At least 1, for a view narrower than its two paddings: a width of 10 would leave 10 - 18 =
    // -8.
    const qreal textWidth = std::max<qreal>(width - 2 * noteCardPadding, 1);
    qreal y = noteCardPadding;
    geometry.title = {noteTitleFont(), index.data(RecordingNoteRowsModel::titleRole).toString(), textWidth, 0};
    geometry.titleAt = QPointF(noteCardPadding, y);
    y += geometry.title.height() + noteLineSpacing;
    geometry.body = {noteBodyFont(), index.data(RecordingNoteRowsModel::textRole).toString(), textWidth, noteTextLines};
    geometry.bodyAt = QPointF(noteCardPadding, y);
    y += geometry.body.height();
    // Without a time text `time` stays an empty rectangle, which is how paint knows to leave out
    // the clock, and the card ends below the body.
    if (!index.data(RecordingNoteRowsModel::timeRole).toString().isEmpty()) {
        y += noteLineSpacing;
        geometry.time = QRectF(noteCardPadding, y, textWidth, std::ceil(QFontMetricsF(noteTimeFont()).height()));
        y = geometry.time.bottom();
    }
    // Rounded up to a whole number, so that the conversion to int in sizeHint cuts nothing off the
    // card.
    geometry.card = QRectF(0, 0, width, std::ceil(y + noteCardPadding));
    // The gap below a card belongs to its row, except for the last, so a row's height depends on
    // the row count as well as on its note.
    const bool last = index.row() == index.model()->rowCount() - 1;
    geometry.rowHeight = geometry.card.height() + (last ? 0 : RecordingNoteRowsView::cardSpacing);
    return geometry;
}

class NoteCardDelegate final : public QStyledItemDelegate
{
public:
    explicit NoteCardDelegate(RecordingNoteRowsView &view)
        : QStyledItemDelegate(&view)
        , m_view(view)
    {
    }

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        // The height follows from the wrapping, so it holds for this width only. paint wraps at
        // the width of the row's rectangle, and the two agree while rows are as wide as the
        // viewport.
        const int width = std::max(m_view.viewport()->width(), 1);
        return QSize(width, int(noteCardGeometry(index, width).rowHeight));
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ViewEnvironment &environment = ViewEnvironment::of(&m_view);
        const NoteCardGeometry geometry = noteCardGeometry(index, option.rect.width());
        const QColor secondary = environment.color(insightSecondaryText());
        painter->save();
        // The geometry counts from the row's corner, so the painter is moved there; the restore at
        // the end undoes this along with the pen, font and hint.
        painter->translate(option.rect.topLeft());
        painter->setRenderHint(QPainter::Antialiasing);
        paintInsightCard(*painter, geometry.card, environment);

        painter->setPen(environment.labelColor(ViewEnvironment::LabelLevel::primary));
        geometry.title.paint(*painter, geometry.titleAt);
        painter->setPen(secondary);
        geometry.body.paint(*painter, geometry.bodyAt);
        if (!geometry.time.isEmpty()) {
            const QRectF time = geometry.time;
            const qreal side = time.height() * 0.8;
            SymbolIcon::paint(*painter, QRectF(time.left(), time.center().y() - side / 2, side, side), u"clock",
                              QBrush(secondary));
            painter->setFont(noteTimeFont());
            painter->drawText(time.adjusted(side + noteClockSpacing, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                              index.data(RecordingNoteRowsModel::timeRole).toString());
        }
        // Drawn last, over the card's content, and around the card rather than the row, which
        // would take in the gap below.
        if (m_view.hasKeyboardFocusRing() && m_view.currentIndex() == index)
            paintKeyboardFocusRing(*painter, geometry.card, InsightCard::cornerRadius);
        painter->restore();
    }

private:
    RecordingNoteRowsView &m_view;
};

// One note's card: named by its title and text, its jump as description, pressed to jump
// where the note stands at a moment.
class NoteCardAccessible final : public AccessibleViewRow<AccessibleActionItem, RecordingNoteRowsView>
{
public:
    using AccessibleViewRow::AccessibleViewRow;

    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::ListItem; }

protected:
    // The same question jumpFrom asks, so Press is offered just for the rows where it leads to a
    // jump.
    [[nodiscard]] bool canPress() const override { return view()->rowsModel().momentMs(row()).has_value(); }
    void press() override { view()->jumpFrom(row()); }
    // The name can be ignored because Press is the one action here: these rows declare no
    // disclosure, so they offer neither Expand nor Collapse.
    [[nodiscard]] QString describeAction(const QString &) const override { return text(QAccessible::Description); }
};

QAccessibleInterface *noteRowsFactory(const QString &className, QObject *object)
{
    // Qt asks its factories by class name, so this string must stay equal to the class's own name,
    // and the cast below relies on the match. A null answer leaves the object to the other
    // factories.
    if (className == QLatin1String("RecordingNoteRowsView") && object && object->isWidgetType()) {
        auto *view = static_cast<RecordingNoteRowsView *>(object);
        return new AccessibleItemViewList(view, [view](int row) { return new NoteCardAccessible(view, row); });
    }
    return nullptr;
}

} // namespace

RecordingNoteRowsView::RecordingNoteRowsView(QWidget *parent)
    : PaintedRowListView(parent)
    , m_model(new RecordingNoteRowsModel(this))
{
    installAccessibility();
    setObjectName(QStringLiteral("recordingNotesRows"));
    setModel(m_model);
    setItemDelegate(new NoteCardDelegate(*this));
    setAccessibleName(QStringLiteral("Notes for this recording"));
}

RecordingNoteRowsView::~RecordingNoteRowsView() = default;

void RecordingNoteRowsView::installAccessibility()
{
    // The static's initialiser runs once, so the factory is registered a single time however many
    // views are made.
    static const bool installed = [] {
        QAccessible::installFactory(noteRowsFactory);
        return true;
    }();
    (void)installed;
}

void RecordingNoteRowsView::jumpFrom(int row)
{
    // A row without a moment emits nothing, so the mouse and the keyboard can call this without
    // checking first.
    if (const std::optional<qint64> moment = m_model->momentMs(row))
        Q_EMIT jumpRequested(*moment);
}

void RecordingNoteRowsView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    // The keypad's Enter carries the keypad modifier, so that one is let through. With Shift, Ctrl
    // or another modifier the key goes to the base class instead.
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    if (current.isValid() && plain
        && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        jumpFrom(current.row());
        event->accept();
        return;
    }
    PaintedRowListView::keyPressEvent(event);
}

void RecordingNoteRowsView::mouseReleaseEvent(QMouseEvent *event)
{
    // Looked up before the base class handles the release, so the jump is for the card under the
    // pointer at that time. A release off the cards or of another button gets the base class's
    // handling alone.
    const QModelIndex index = indexAt(event->position().toPoint());
    PaintedRowListView::mouseReleaseEvent(event);
    if (index.isValid() && event->button() == Qt::LeftButton)
        jumpFrom(index.row());
}

RecordingNotesTab::RecordingNotesTab(QWidget *parent)
    : QWidget(parent)
    , m_rows(new RecordingNoteRowsView)
    , m_empty(new InsightText(TextStyle::caption, std::nullopt, true))
{
    setObjectName(QStringLiteral("recordingNotesTab"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(9);
    auto *heading = new InsightHeading(TextStyle::subheadline, QFont::DemiBold);
    heading->setText(QStringLiteral("Notes for this recording"));
    layout->addWidget(heading);
    layout->addWidget(m_rows);
    m_empty->setObjectName(QStringLiteral("recordingNotesEmpty"));
    m_empty->setText(
        QStringLiteral("No notes are linked to this recording yet. Create one while reviewing the transcript."));
    layout->addWidget(m_empty);
    connect(m_rows, &RecordingNoteRowsView::jumpRequested, this, &RecordingNotesTab::jumpRequested);
    // Starts with the cards hidden and the line for no notes showing, until the host hands over
    // some.
    setNotes({}, false);
}

RecordingNotesTab::~RecordingNotesTab() = default;

void RecordingNotesTab::setNotes(std::vector<Note> notes, bool canPlay)
{
    m_rows->rowsModel().setCanPlay(canPlay);
    m_rows->rowsModel().setNotes(std::move(notes));
    // Asked of the model because `notes` has been moved from by now. One of the two widgets is
    // shown and the other hidden.
    const bool any = m_rows->rowsModel().rowCount() > 0;
    m_rows->setVisible(any);
    m_empty->setVisible(!any);
}
