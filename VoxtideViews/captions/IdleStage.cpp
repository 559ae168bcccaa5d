#include "captions/IdleStage.h"

#include "auth/AccountRestrictionNotice.h"
#include "kit/PlainTextLabel.h"
#include "kit/SignatureRecordButton.h"
#include "kit/TextStyle.h"
#include "kit/WorkbenchButton.h"
#include "shell/ShortcutText.h"
#include "style/WorkbenchButtonMetrics.h"
#include "workbench/WorkbenchCommandTable.h"

#include <QLabel>
#include <QPainter>

#include <initializer_list>

namespace {

const WorkbenchCommandEntry &idleRecordCommand()
{
    return WorkbenchCommandTable::of(WorkbenchCommand::startStopRecording);
}

// The column places its items itself, at its width once it shows. A child of a widget
// without a layout that was never given a size sizes itself to its hint as it is shown,
// which measures the wrapping texts at a width they are never shown at; marked as placed, it
// waits for the column.
void placedByTheColumn(QWidget *item)
{
    item->setAttribute(Qt::WA_Resized);
}

} // namespace

// A text for the eye only: the record button already says "Start recording" to a screen
// reader, so the label under it has no accessible name and is skipped.
class IdleStage::DecorativeText final : public QWidget
{
public:
    DecorativeText(const QString &text, QWidget *parent)
        : QWidget(parent)
        , m_text(text)
    {
        setAccessibleName(QString());
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    [[nodiscard]] const QString &text() const { return m_text; }

    [[nodiscard]] QSize sizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(m_text) + 2, fontMetrics().height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_text);
    }

private:
    QString m_text;
};

IdleStage::IdleStage(QWidget *parent)
    : QWidget(parent)
    , m_record(new SignatureRecordButton(this))
    , m_recordTitle(new DecorativeText(idleRecordCommand().face(false).help, this))
    , m_signedOutMessage(new QLabel(this))
    , m_signIn(new WorkbenchButton(WorkbenchButton::Style::primary, QStringLiteral("Sign in"), this))
    , m_sourceLine(new PlainTextLabel(this))
    , m_hint(new QLabel(this))
{
    m_record->setObjectName(QStringLiteral("start-recording"));
    m_record->setToolTip(startRecordingHelp());
    connect(m_record, &QAbstractButton::clicked, this, &IdleStage::recordRequested);

    m_recordTitle->setFont(textStyleFont(TextStyle::title3, QFont::DemiBold));

    m_signedOutMessage->setTextFormat(Qt::PlainText);
    m_signedOutMessage->setText(
        QStringLiteral("Live translation needs an account. Notes and Settings work without one."));
    m_signedOutMessage->setFont(textStyleFont(TextStyle::title3, QFont::DemiBold));
    m_signedOutMessage->setWordWrap(true);
    m_signedOutMessage->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    m_signIn->setObjectName(QStringLiteral("idle-stage-sign-in"));
    connect(m_signIn, &QAbstractButton::clicked, this, &IdleStage::signInRequested);

    // The microphone's or the shared window's name comes from the system: shown as is.
    m_sourceLine->setTextInteractionFlags(Qt::NoTextInteraction);
    m_sourceLine->setFont(textStyleFont(TextStyle::body));
    m_sourceLine->setAlignment(Qt::AlignCenter);
    // The window's palette keeps the secondary label grey in Dark and the tertiary one in
    // PlaceholderText, for either appearance.
    m_sourceLine->setForegroundRole(QPalette::Dark);

    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setText(QStringLiteral("%1 start · %2 note · %3 inspector")
                        .arg(shortcutText(WorkbenchCommand::startStopRecording), shortcutText(WorkbenchCommand::newNote),
                             shortcutText(WorkbenchCommand::toggleInspector)));
    m_hint->setFont(textStyleFont(TextStyle::caption));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setForegroundRole(QPalette::PlaceholderText);

    for (QWidget *item : std::initializer_list<QWidget *>{m_record, m_recordTitle, m_signedOutMessage, m_signIn,
                                                          m_sourceLine, m_hint})
        placedByTheColumn(item);
    apply();
}

IdleStage::~IdleStage() = default;

QString IdleStage::startRecordingHelp()
{
    return helpWithShortcut(idleRecordCommand().face(false).help, WorkbenchCommand::startStopRecording);
}

void IdleStage::setState(const State &state)
{
    if (state == m_state)
        return;
    m_state = state;
    apply();
}

void IdleStage::apply()
{
    const State &state = m_state;

    const bool signedIn = state.isSignedIn;
    m_record->setVisible(signedIn);
    m_recordTitle->setVisible(signedIn);
    m_record->setEnabled(!state.restriction);
    m_record->setToolTip(state.restriction ? state.restriction->titleAndReason() : startRecordingHelp());

    const bool showsNotice = signedIn && state.restriction.has_value();
    if (showsNotice) {
        if (!m_notice) {
            m_notice = new AccountRestrictionNotice(*state.restriction, this);
            placedByTheColumn(m_notice);
            m_notice->setFont(textStyleFont(TextStyle::callout, QFont::DemiBold));
            m_notice->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        } else {
            m_notice->setRestriction(*state.restriction);
        }
        m_notice->show();
    } else if (m_notice) {
        delete m_notice;
        m_notice = nullptr;
    }

    m_signedOutMessage->setVisible(!signedIn);
    m_signIn->setVisible(!signedIn);
    m_signIn->setEnabled(!state.isSigningIn);

    m_sourceLine->setText(state.sourceLine);
    updateGeometry();
    // Laid out once it shows, at its width then: each layout before would measure the
    // wrapping texts at a width they are never shown at.
    if (isVisible())
        layoutColumn();
}

QStringList IdleStage::visibleTexts() const
{
    QStringList texts;
    for (const auto &[item, height] : columnItems(width())) {
        (void)height;
        if (item == m_recordTitle)
            texts << m_recordTitle->text();
        else if (item == m_notice)
            texts << m_notice->text();
        else if (item == m_signIn)
            texts << m_signIn->text();
        else if (auto *label = qobject_cast<QLabel *>(item))
            texts << label->text();
    }
    return texts;
}

QList<std::pair<QWidget *, int>> IdleStage::columnItems(int width) const
{
    const int wrapWidth = std::max(1, std::min(textWidth, width));
    QList<std::pair<QWidget *, int>> items;
    if (m_state.isSignedIn) {
        // The button's own frame; its halo spills over the spacing around it.
        items.append({m_record, int(WorkbenchButtonMetrics::recordButtonSide)});
        items.append({m_recordTitle, m_recordTitle->sizeHint().height()});
        if (m_notice)
            items.append({m_notice, m_notice->heightForWidth(std::min(wrapWidth, m_notice->sizeHint().width()))});
    } else {
        items.append({m_signedOutMessage, m_signedOutMessage->heightForWidth(wrapWidth)});
        items.append({m_signIn, m_signIn->sizeHint().height()});
    }
    items.append({m_sourceLine, m_sourceLine->sizeHint().height()});
    items.append({m_hint, m_hint->sizeHint().height()});
    return items;
}

QSize IdleStage::sizeHint() const
{
    int height = 0;
    const QList<std::pair<QWidget *, int>> items = columnItems(textWidth);
    for (const auto &[item, itemHeight] : items)
        height += itemHeight;
    height += spacing * int(std::max<qsizetype>(0, items.size() - 1));
    return {textWidth, height};
}

void IdleStage::layoutColumn()
{
    const QList<std::pair<QWidget *, int>> items = columnItems(width());
    int total = spacing * int(std::max<qsizetype>(0, items.size() - 1));
    for (const auto &[item, itemHeight] : items)
        total += itemHeight;

    const int wrapWidth = std::max(1, std::min(textWidth, width()));
    int y = (height() - total) / 2;
    for (const auto &[item, itemHeight] : items) {
        int itemWidth = 0;
        if (item == m_record) {
            const int side = SignatureRecordButton::side();
            const int frameTop = y;
            item->setGeometry((width() - side) / 2, frameTop - (side - itemHeight) / 2, side, side);
            y += itemHeight + spacing;
            continue;
        }
        if (item == m_signedOutMessage)
            itemWidth = wrapWidth;
        else if (item == m_notice)
            itemWidth = std::min(wrapWidth, m_notice->sizeHint().width());
        else
            itemWidth = std::min(width(), item->sizeHint().width());
        item->setGeometry((width() - itemWidth) / 2, y, itemWidth, itemHeight);
        y += itemHeight + spacing;
    }
    // The halo of the button is drawn under everything else.
    m_record->lower();
}

void IdleStage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (isVisible())
        layoutColumn();
}

void IdleStage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    layoutColumn();
}
