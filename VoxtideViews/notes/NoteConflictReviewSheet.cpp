/*
 * Lays out a note conflict for a decision: a header with the reason, cards for the versions there
 * are, and a row of choice buttons. All of it is built once in the constructor from the sheet's
 * own copy of the conflict, and whether that copy has a remote version decides how many cards and
 * choices appear. The sheet changes no note itself: a click on a choice goes through choose and
 * closing goes through reject, and both just call back to the presenter, which carries out the
 * resolution and takes the sheet down.
 */
#include "notes/NoteConflictReviewSheet.h"

#include "kit/BorderlessButton.h"
#include "kit/LineLimitedText.h"
#include "kit/LineSymbol.h"
#include "kit/PlainTextLabel.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "kit/WorkbenchButton.h"
#include "notes/NoteViewParts.h"
#include "style/WorkbenchStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The sheet opens at the ideal width and can be narrowed to the minimum; its opening height is
// also its minimum, and longer content scrolls.
constexpr int sheetMinimumWidth = 360;
constexpr int sheetIdealWidth = 480;
constexpr int sheetMinimumHeight = 420;
// Keeps a long note from pushing the choices far down the scrolled body.
constexpr int versionTextLines = 8;

PlainTextLabel *textLabel(const QString &text, TextStyle style, QWidget *parent, bool semibold = false)
{
    auto *label = new PlainTextLabel(text, parent);
    QFont font = textStyleFont(style);
    if (semibold)
        font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

// One side of the conflict: its title in the accent, the revision and time, the note's title
// and up to eight lines of its text, on the card background inside a border of the accent.
class NoteVersionCard final : public QWidget
{
public:
    // Without an accent the title and border take the primary label colour, as the card of the
    // local version does. The colours of the labels are not set here but in event, once the
    // environment is known and again when it changes.
    NoteVersionCard(const QString &title, const Note &note, std::optional<StyleColor> accent, QWidget *parent)
        : QWidget(parent)
        , m_accent(accent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(5);
        auto *top = new QHBoxLayout;
        m_title = textLabel(title, TextStyle::subheadline, this, true);
        top->addWidget(m_title);
        top->addStretch(1);
        column->addLayout(top);
        column->addWidget(new NotesMutedLabel(NoteConflictReviewSheet::revisionLine(note), TextStyle::caption2, this));
        // An untitled or empty note still gets words, so that neither line of the card is blank
        // and the description below has something to read out.
        auto *noteTitle = textLabel(note.title.isEmpty() ? QStringLiteral("Untitled note") : note.title,
                                    TextStyle::caption, this, true);
        noteTitle->setWordWrap(true);
        column->addWidget(noteTitle);
        // Cut after whole lines: a height of its own would cut through the last one.
        auto *text = new LineLimitedLabel(note.plainText.isEmpty() ? QStringLiteral("Empty note") : note.plainText,
                                          versionTextLines, this);
        text->setObjectName(QStringLiteral("noteVersionText"));
        text->setFont(textStyleFont(TextStyle::caption));
        m_text = text;
        column->addWidget(text);
        // Takes up the spare height when the other card is taller, so that the texts of both start
        // at the top.
        column->addStretch(1);
        setAccessibleName(title);
        // Built from the labels rather than the note, so the fallback words for a missing title or
        // text are included.
        setAccessibleDescription(noteTitle->text() + QStringLiteral(". ") + text->text());
    }

protected:
    // Label colours are stored in the labels, so they must be set again when the environment
    // changes; the card and its border need no such step, as paintEvent looks their colours up
    // each time. The event still goes on to the base class, which does the normal handling,
    // painting included.
    bool event(QEvent *event) override
    {
        if (NotesMutedLabel::followsEnvironment(event)) {
            setTextColor(m_title, accentColor());
            setTextColor(m_text, ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::secondary));
        }
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        const ViewEnvironment &environment = ViewEnvironment::of(this);
        const QColor accent = accentColor();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(card, 8, 8);
        // The fill goes first, because the border's inner half lies over it and is see-through: at
        // an alpha of 0.24 the card shows through the accent.
        painter.fillPath(shape, environment.isDark() ? QColor(0, 0, 0) : QColor(255, 255, 255));
        QColor border = accent;
        border.setAlphaF(0.24);
        painter.setPen(QPen(border, 1));
        painter.drawPath(shape);
    }

private:
    // Looked up at each call, never cached, so the title and the border cannot drift apart after a
    // change of appearance.
    [[nodiscard]] QColor accentColor() const
    {
        return m_accent ? ViewEnvironment::color(*m_accent)
                        : ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::primary);
    }

    std::optional<StyleColor> m_accent;
    QLabel *m_title = nullptr;
    LineLimitedLabel *m_text = nullptr;
};

} // namespace

// Each piece spans the sheet: the header's reason wraps at the sheet's width, not at a
// preferred width of its own, and the cards share the width the sheet has.
NoteConflictReviewSheet::NoteConflictReviewSheet(QWidget &window, NoteConflictSnapshot conflict, ChoiceAction onChoice,
                                                 CloseAction onClose)
    : WorkbenchSheet(window, Layout{0, 0, Qt::Alignment(), sheetMinimumWidth, QWIDGETSIZE_MAX, std::nullopt})
    , m_conflict(std::move(conflict))
    , m_onChoice(std::move(onChoice))
    , m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("noteConflictReview"));
    setWindowTitle(QStringLiteral("Review note conflict"));
    setMinimumHeight(sheetMinimumHeight);
    // The builders read m_conflict, not the constructor's parameter, which has been moved from by
    // now.
    addContent(buildHeader());
    addContent(new NotesDivider);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The body takes the width of the viewport, so its labels wrap and the cards shrink with the
    // sheet. With the horizontal bar off, anything wider would be cut off rather than scrolled to.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keeps the scroll area out of the tab order, so Tab does not stop on it on the way to the
    // buttons.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    QWidget *body = buildBody();
    body->setAutoFillBackground(false);
    scroll->setWidget(body);
    addContent(scroll);
    resize(sheetIdealWidth, sheetMinimumHeight);
}

NoteConflictReviewSheet::~NoteConflictReviewSheet() = default;

// Static and public because the notice on the note page shows the same line. Every reason other
// than a revision mismatch gives the merge text, so a new reason falls there until it gets words
// of its own.
QString NoteConflictReviewSheet::subtitle(NoteConflictReason reason)
{
    return reason == NoteConflictReason::revisionMismatch ? QStringLiteral("This note changed on another device.")
                                                          : QStringLiteral("The latest note could not be merged automatically.");
}

// The time is formatted by the same helper as in the history rows, so a revision reads alike in
// both places.
QString NoteConflictReviewSheet::revisionLine(const Note &note)
{
    return QStringLiteral("Revision ") + QString::number(note.revision) + QStringLiteral(", ")
           + noteVersionTimeText(note.updatedAt);
}

QWidget *NoteConflictReviewSheet::buildHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(10);
    auto *symbol = new LineSymbol(header);
    symbol->setSymbol(QStringLiteral("exclamationmark.arrow.triangle.2.circlepath"), 1.0);
    symbol->setColor(WorkbenchStyle::warning());
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(textLabel(QStringLiteral("Review note conflict"), TextStyle::headline, header));
    auto *reason = new NotesMutedLabel(subtitle(m_conflict.reason), TextStyle::caption, header);
    reason->setObjectName(QStringLiteral("noteConflictReviewReason"));
    titles->addWidget(reason);
    // The titles take all the spare width, which holds the close button at the trailing edge.
    row->addLayout(titles, 1);
    auto *close = new BorderlessButton(header);
    close->setObjectName(QStringLiteral("noteConflictReviewClose"));
    close->setSymbol(QStringLiteral("xmark"), 1.0);
    close->setAccessibleName(QStringLiteral("Close conflict review"));
    // Goes through the virtual reject, so the button ends the review by the same path as any other
    // rejection of the sheet.
    connect(close, &QAbstractButton::clicked, this, &NoteConflictReviewSheet::reject);
    row->addWidget(close, 0, Qt::AlignVCenter);
    m_close = close;
    return header;
}

// Also fills m_choices in the order the buttons appear, so it must run just once per sheet. With a
// remote version there are two cards and three choices; without one, a single card, a line on what
// keeping this device will do, and two choices.
QWidget *NoteConflictReviewSheet::buildBody()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    // Side by side, so that the two texts read against each other line by line.
    auto *versions = new QHBoxLayout;
    versions->setSpacing(12);
    // Both cards are added with a stretch of 1, so they get equal shares of the width.
    versions->addWidget(new NoteVersionCard(QStringLiteral("This device"), m_conflict.local, std::nullopt, body), 1);
    if (m_conflict.remote) {
        versions->addWidget(
            new NoteVersionCard(QStringLiteral("Cloud version"), *m_conflict.remote, WorkbenchStyle::warning(), body), 1);
        column->addLayout(versions);
    } else {
        column->addLayout(versions);
        column->addWidget(new NotesMutedLabel(QStringLiteral("The cloud version is unavailable. Keeping this device will "
                                                        "retry the edit against the next server revision."),
                                         TextStyle::caption, body));
    }
    column->addWidget(new NotesMutedLabel(QStringLiteral("Choose what to keep. \u2018Keep both\u2019 preserves the cloud version "
                                                    "in the original note and saves this device's version as a "
                                                    "separate note."),
                                     TextStyle::caption, body));

    struct Choice
    {
        QString title;
        QString symbol;
        NoteConflictResolution resolution;
        QString objectName;
    };
    std::vector<Choice> choices{{QStringLiteral("Keep this device"), QStringLiteral("iphone"),
                                 NoteConflictResolution::keepLocal, QStringLiteral("noteConflictKeepLocal")}};
    // Left out when there is no remote version to use, which is why the second button is not
    // always the same choice.
    if (m_conflict.remote)
        choices.push_back({QStringLiteral("Use cloud version"), QStringLiteral("icloud"),
                           NoteConflictResolution::keepRemote, QStringLiteral("noteConflictKeepRemote")});
    choices.push_back({QStringLiteral("Keep both"), QStringLiteral("plus.square.on.square"),
                       NoteConflictResolution::saveCopy, QStringLiteral("noteConflictSaveCopy")});
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    for (const Choice &choice : choices) {
        auto *button = new WorkbenchButton(WorkbenchButton::Style::secondary, choice.title, body);
        button->setObjectName(choice.objectName);
        button->setControlSize(ControlSize::small);
        button->setSymbol(choice.symbol);
        button->setFont(textStyleFont(TextStyle::caption, QFont::DemiBold));
        button->setAccessibleName(choice.title);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Copied for the lambda to capture by value: the choices vector is gone when this method
        // returns, long before a click.
        const NoteConflictResolution resolution = choice.resolution;
        connect(button, &QAbstractButton::clicked, this, [this, resolution] { choose(resolution); });
        row->addWidget(button, 1);
        m_choices.push_back(button);
    }
    column->addLayout(row);
    column->addStretch(1);
    return body;
}

// Disables every choice before calling back, so that a second click cannot send another resolution
// while the first is being carried out. Nothing here enables them again.
void NoteConflictReviewSheet::choose(NoteConflictResolution resolution)
{
    // One choice per review: the sheet closes when it has been carried out.
    for (WorkbenchButton *button : m_choices)
        button->setEnabled(false);
    // Last, because the callback may close the sheet; no member is used after it.
    if (m_onChoice)
        m_onChoice(resolution);
}

// Only tells the presenter and does not call the base class, so without a close callback the sheet
// stays up. The conflict is left as it was.
void NoteConflictReviewSheet::reject()
{
    if (m_onClose)
        m_onClose();
}
