/*
 * Shows the account in one of two prebuilt halves, signed in or signed out, and offers its menu
 * from the button, a right click or the keyboard. The setters ignore unchanged values; otherwise
 * they store the value and call refresh, which brings the widgets into line with it, or
 * rebuildMenu. Choices leave the card as signals, so it never changes the account itself. The free
 * functions at the end feed it from the auth manager and the workspace. The hand-painted parts
 * measure with the same fonts they draw with, so their size hints match what is painted.
 */
#include "auth/AccountCard.h"

#include "auth/EmailSignInControls.h"
#include "auth/HostedAuthManager.h"
#include "foundation/RefreshScheduler.h"
#include "workspace/AccountWorkspace.h"
#include "kit/AccessibleMenu.h"
#include "kit/AccessibleText.h"
#include "kit/BorderlessButton.h"
#include "kit/MenuPalette.h"
#include "kit/PlainTextLabel.h"
#include "kit/SymbolIcon.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "kit/WorkbenchButton.h"
#include "style/WorkbenchStyle.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

WorkbenchStyle::AdaptiveColor avatarFill()
{
    return WorkbenchStyle::AdaptiveColor::shades(WorkbenchStyle::Shade{1, 0.06}, WorkbenchStyle::Shade{0, 0.05});
}

const QString invitationText = QStringLiteral("Sign in to sync recordings and use translation time");

// The status line broken into at most `maxLines` lines of `width`, the last cut with an
// ellipsis when the text goes on.
QStringList wrappedLines(const QString &text, const QFont &font, qreal width, int maxLines)
{
    // Measuring and painting of the status line both go through this function, so the reserved
    // height and the drawn lines agree. A word wider than the line is broken inside.
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The line gets its text only once its width is set, so this must come before its length
        // is read.
        line.setLineWidth(width);
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
        // On the last allowed line the text is taken again from that line's start to the very end,
        // then elided. If the third of three lines covers characters 60 to 84 of 100, characters
        // 60 to 99 are cut to the width, so the ellipsis shows that more follows.
        if (lines.size() == maxLines && line.textStart() + line.textLength() < text.size())
            lines.last() = QFontMetricsF(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
    }
    layout.endLayout();
    return lines;
}

} // namespace

// The avatar, the name and the e-mail line: one element to a screen reader, named by the
// name and described by the address, with both as its tool tip.
class AccountIdentityBlock final : public QWidget
{
public:
    explicit AccountIdentityBlock(QWidget *parent)
        : QWidget(parent)
    {
        // The height is fixed to the size hint, which depends on whether there is an e-mail line;
        // a new summary therefore has to call updateGeometry.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void setSummary(const AccountCardSummary &summary)
    {
        if (m_summary == summary)
            return;
        m_summary = summary;
        setAccessibleNameIfChanged(*this, summary.displayName);
        setAccessibleDescriptionIfChanged(*this, summary.email.value_or(QString()));
        setToolTip(summary.email ? summary.displayName + QStringLiteral(" · ") + *summary.email : summary.displayName);
        updateGeometry();
        update();
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        const qreal text
            = std::max(QFontMetricsF(nameFont()).horizontalAdvance(m_summary.displayName),
                       m_summary.email ? QFontMetricsF(emailFont()).horizontalAdvance(*m_summary.email) : 0);
        // Rounded up, so that at the hinted width a fraction of a pixel does not bring on an
        // ellipsis.
        return {AccountCard::avatarSize + AccountCard::spacing + int(std::ceil(text)), height()};
    }
    [[nodiscard]] QSize minimumSizeHint() const override
    {
        // Leaves only 24 pixels for text, so long names and addresses are elided rather than
        // widening the card.
        return {AccountCard::avatarSize + AccountCard::spacing + 24, height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ViewEnvironment &environment = ViewEnvironment::of(this);
        const QColor primary = environment.labelColor(ViewEnvironment::LabelLevel::primary);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);

        // QWidget::height() is spelled out because this class's own height(), the wanted height,
        // hides it. Painting needs the actual one.
        const QRectF avatar(0, (QWidget::height() - AccountCard::avatarSize) / 2.0, AccountCard::avatarSize,
                            AccountCard::avatarSize);
        painter.setPen(Qt::NoPen);
        painter.setBrush(environment.color(avatarFill()));
        painter.drawEllipse(avatar);
        if (m_summary.initial) {
            painter.setPen(primary);
            painter.setFont(nameFont());
            painter.drawText(avatar, Qt::AlignCenter, *m_summary.initial);
        } else {
            // This needs a font sized in pixels: pixelSize() is -1 for a font set in points.
            const qreal side = nameFont().pixelSize();
            SymbolIcon::paint(painter, QRectF(avatar.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                              u"person.fill", primary);
        }

        const qreal x = avatar.right() + AccountCard::spacing;
        const qreal width = QWidget::width() - x;
        const QFontMetricsF name(nameFont());
        const QFontMetricsF email(emailFont());
        // The text is centred as one block. With line heights of 16 and 13 it is 16 + 1 + 13 = 30
        // tall, and in a widget 40 high it starts at y = 5. Without an address the name alone is
        // centred.
        const qreal textHeight = name.height() + (m_summary.email ? nameEmailSpacing + email.height() : 0);
        qreal y = (QWidget::height() - textHeight) / 2;
        painter.setPen(primary);
        painter.setFont(nameFont());
        painter.drawText(QRectF(x, y, width, name.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         name.elidedText(m_summary.displayName, Qt::ElideRight, width));
        if (m_summary.email) {
            y += name.height() + nameEmailSpacing;
            painter.setPen(environment.labelColor(ViewEnvironment::LabelLevel::secondary));
            painter.setFont(emailFont());
            // Cut in the middle, so the start of the address and its domain both stay readable.
            painter.drawText(QRectF(x, y, width, email.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             email.elidedText(*m_summary.email, Qt::ElideMiddle, width));
        }
    }

private:
    static constexpr qreal nameEmailSpacing = 1;

    [[nodiscard]] static QFont nameFont() { return textStyleFont(TextStyle::callout, QFont::DemiBold); }
    [[nodiscard]] static QFont emailFont() { return textStyleFont(TextStyle::caption); }

    // The wanted height, for the size hints: the avatar's, or the text's where larger fonts make
    // that taller.
    [[nodiscard]] int height() const
    {
        const qreal text = QFontMetricsF(nameFont()).height()
            + (m_summary.email ? nameEmailSpacing + QFontMetricsF(emailFont()).height() : 0);
        return std::max(AccountCard::avatarSize, int(std::ceil(text)));
    }

    AccountCardSummary m_summary;
};

// The red pill of a restricted account and the line of its own reason: beside the pill
// while the whole line fits, else under it on up to three lines. One element to a screen
// reader.
class AccountBadgeRow final : public QWidget
{
public:
    explicit AccountBadgeRow(QWidget *parent)
        : QWidget(parent)
    {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setBadge(const AccountCardSummary::Badge &badge, const std::optional<QString> &statusLine)
    {
        if (m_badge == badge && m_statusLine == statusLine)
            return;
        m_badge = badge;
        m_statusLine = statusLine;
        // Badge and reason are joined into one name, read as "badge, reason", because the row is a
        // single element.
        setAccessibleNameIfChanged(*this, statusLine ? badge.text + QStringLiteral(", ") + *statusLine : badge.text);
        updateGeometry();
        update();
    }

    // Whether the status line stands beside the pill at `width`.
    [[nodiscard]] bool isHorizontal(int width) const
    {
        // With a pill 90 wide and a status line of 200, the row needs 90 + 8 + 200 = 298: at 300
        // they share a line, at 297 the status goes below. With no status line the answer is true
        // at any width.
        return !m_statusLine || pillSize().width() + rowSpacing + statusWidth() <= width;
    }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    // Follows the same branches as paintEvent; a change to the arrangement in one must be made in
    // the other, or text is clipped or space left empty.
    [[nodiscard]] int heightForWidth(int width) const override
    {
        const QSizeF pill = pillSize();
        if (!m_statusLine)
            return int(std::ceil(pill.height()));
        const qreal line = QFontMetricsF(statusFont()).height();
        if (isHorizontal(width))
            return int(std::ceil(std::max(pill.height(), line)));
        // With a pill 17 high and two lines of 13, the height is 17 + 4 + 26 = 47.
        const qsizetype lines = wrappedLines(*m_statusLine, statusFont(), width, maxStatusLines).size();
        return int(std::ceil(pill.height() + columnSpacing + qreal(lines) * line));
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        const QSizeF pill = pillSize();
        // Wide enough for pill and status side by side, so the height asked for at this width is
        // that of one row.
        const int width = int(std::ceil(pill.width() + (m_statusLine ? rowSpacing + statusWidth() : 0)));
        return {width, heightForWidth(width)};
    }
    [[nodiscard]] QSize minimumSizeHint() const override
    {
        // Only the pill must fit across. The height is then that of the status line wrapped to the
        // pill's width, the tallest arrangement.
        const int width = int(std::ceil(pillSize().width()));
        return {width, heightForWidth(width)};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QSizeF pill = pillSize();
        const bool horizontal = isHorizontal(width());
        const QFontMetricsF status(statusFont());
        // Beside the pill the two share a baseline; the pill's text sits on it.
        const QFontMetricsF pillText(pillFont());
        // When the status font is taller than the pill, the pill is centred in the taller row.
        const qreal rowHeight = horizontal && m_statusLine ? std::max(pill.height(), status.height()) : pill.height();
        const QRectF pillRect(0, (rowHeight - pill.height()) / 2, pill.width(), pill.height());

        painter.setPen(Qt::NoPen);
        painter.setBrush(ViewEnvironment::color(WorkbenchStyle::destructiveRed()));
        // A radius of half the height makes the ends half circles.
        painter.drawRoundedRect(pillRect, pill.height() / 2, pill.height() / 2);
        const QColor white = ViewEnvironment::color(WorkbenchStyle::glyphWhite());
        // The icon is a square as high as the text's ascent, the same width that pillSize sets
        // aside for it.
        const qreal icon = pillText.ascent();
        const QRectF iconRect(pillRect.left() + pillHorizontalPadding, pillRect.center().y() - icon / 2, icon, icon);
        SymbolIcon::paint(painter, iconRect, u"exclamationmark.octagon.fill", white);
        painter.setPen(white);
        painter.setFont(pillFont());
        const QRectF textRect(iconRect.right() + iconSpacing, pillRect.top() + pillVerticalPadding,
                              pillText.horizontalAdvance(m_badge.text), pillText.height());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, m_badge.text);

        if (!m_statusLine)
            return;
        painter.setPen(ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::secondary));
        painter.setFont(statusFont());
        if (horizontal) {
            const qreal x = pillRect.right() + rowSpacing;
            // Drawing at a point places the text's baseline there, not its top. The ascent is
            // therefore added to the top of the pill's text, and the two fonts line up despite
            // their different sizes.
            const qreal baseline = textRect.top() + pillText.ascent();
            painter.drawText(QPointF(x, baseline), status.elidedText(*m_statusLine, Qt::ElideRight, width() - x));
            return;
        }
        qreal y = pillRect.bottom() + columnSpacing;
        // Wrapped with the same font, width and limit as in heightForWidth, so at the height given
        // there every line has room.
        for (const QString &line : wrappedLines(*m_statusLine, statusFont(), width(), maxStatusLines)) {
            painter.drawText(QRectF(0, y, width(), status.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += status.height();
        }
    }

private:
    static constexpr qreal pillHorizontalPadding = 7;
    static constexpr qreal pillVerticalPadding = 2;
    static constexpr qreal iconSpacing = 3;
    static constexpr qreal rowSpacing = 8;
    static constexpr qreal columnSpacing = 4;
    static constexpr int maxStatusLines = 3;

    [[nodiscard]] static QFont pillFont() { return textStyleFont(TextStyle::caption2, QFont::DemiBold); }
    [[nodiscard]] static QFont statusFont() { return textStyleFont(TextStyle::caption); }

    [[nodiscard]] QSizeF pillSize() const
    {
        const QFontMetricsF text(pillFont());
        // With an ascent of 10, text 50 wide and 13 high, the pill is 14 + 10 + 3 + 50 = 77 wide
        // and 4 + 13 = 17 high.
        return {pillHorizontalPadding * 2 + text.ascent() + iconSpacing + text.horizontalAdvance(m_badge.text),
                pillVerticalPadding * 2 + text.height()};
    }
    [[nodiscard]] qreal statusWidth() const
    {
        return m_statusLine ? QFontMetricsF(statusFont()).horizontalAdvance(*m_statusLine) : 0;
    }

    AccountCardSummary::Badge m_badge;
    std::optional<QString> m_statusLine;
};

// The person in a circle beside the signed-out lines; only drawn, never read out.
class AccountSignedOutSymbol final : public QWidget
{
public:
    explicit AccountSignedOutSymbol(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(AccountCard::avatarSize, AccountCard::avatarSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SymbolIcon::paint(painter, QRectF(rect()), u"person.crop.circle",
                          ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::secondary));
    }
};

// Both halves are built once and later only shown or hidden. Members are initialized in the order
// of their declaration, so m_signedIn and m_signedOut must be declared before the widgets that
// take them as parents.
AccountCard::AccountCard(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
    , m_signedIn(new QWidget(this))
    , m_identity(new AccountIdentityBlock(m_signedIn))
    , m_menuButton(new BorderlessButton(m_signedIn))
    , m_badgeRow(new AccountBadgeRow(m_signedIn))
    , m_signedOut(new QWidget(this))
    , m_notSignedIn(new PlainTextLabel(QStringLiteral("Not signed in"), m_signedOut))
    , m_invitation(new PlainTextLabel(invitationText, m_signedOut))
    , m_signIn(new WorkbenchButton(WorkbenchButton::Style::secondary, QStringLiteral("Sign in"), m_signedOut))
    , m_menu(new QMenu(this))
{
    // Read beside the "…" button, under the card, from wherever in the card it opened.
    readMenuUnder(*m_menu, *this);
    setObjectName(QStringLiteral("account-card"));
    followMenuAppearance(*m_menu, *this);
    m_menu->setAccessibleName(QStringLiteral("Account"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_layout->setContentsMargins(padding, padding, padding, padding);
    m_layout->setSpacing(spacing);

    // Signed in: the identity and the "…" button, then the badge row.
    m_menuButton->setSymbol(QStringLiteral("ellipsis.circle"), 1.0);
    m_menuButton->setObjectName(QStringLiteral("account-menu"));
    m_menuButton->setToolTip(QStringLiteral("Account"));
    m_menuButton->setAccessibleName(QStringLiteral("Account"));
    connect(m_menuButton, &QAbstractButton::clicked, this, &AccountCard::openMenu);
    openMenuWithKeys(*m_menuButton);
    m_identity->setObjectName(QStringLiteral("account-identity"));
    m_badgeRow->setObjectName(QStringLiteral("account-badge"));
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(spacing);
    // The stretch gives the identity all spare width, which keeps the button at the trailing edge.
    header->addWidget(m_identity, 1, Qt::AlignVCenter);
    header->addWidget(m_menuButton, 0, Qt::AlignVCenter);
    auto *signedIn = new QVBoxLayout(m_signedIn);
    signedIn->setContentsMargins(0, 0, 0, 0);
    signedIn->setSpacing(spacing);
    signedIn->addLayout(header);
    signedIn->addWidget(m_badgeRow);

    // Signed out: the person symbol beside the two lines, then Sign in across the card.
    auto *symbol = new AccountSignedOutSymbol(m_signedOut);
    m_notSignedIn->setFont(textStyleFont(TextStyle::callout, QFont::DemiBold));
    m_notSignedIn->setTextInteractionFlags(Qt::NoTextInteraction);
    m_invitation->setFont(textStyleFont(TextStyle::caption));
    m_invitation->setWordWrap(true);
    m_invitation->setTextInteractionFlags(Qt::NoTextInteraction);
    // Caps the wrapped invitation at two lines: a line spacing of 13.4 gives 26.8, rounded up to
    // 27.
    m_invitation->setMaximumHeight(int(std::ceil(QFontMetricsF(m_invitation->font()).lineSpacing() * 2)));
    auto *lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    lines->addWidget(m_notSignedIn);
    lines->addWidget(m_invitation);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(spacing);
    top->addWidget(symbol, 0, Qt::AlignTop);
    top->addLayout(lines, 1);
    m_signIn->setControlSize(ControlSize::small);
    m_signIn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_signIn->setObjectName(QStringLiteral("account-sign-in"));
    m_signIn->setAccessibleName(QStringLiteral("Sign in"));
    connect(m_signIn, &QAbstractButton::clicked, this, &AccountCard::signInRequested);
    auto *signedOut = new QVBoxLayout(m_signedOut);
    signedOut->setContentsMargins(0, 0, 0, 0);
    signedOut->setSpacing(12);
    signedOut->addLayout(top);
    signedOut->addWidget(m_signIn);

    // A hidden widget takes no room in the layout, so the card is only as tall as the half on
    // show.
    m_layout->addWidget(m_signedIn);
    m_layout->addWidget(m_signedOut);
    // Needed for the starting state, because a first setter call with an unchanged value returns
    // without refreshing.
    refresh();
}

AccountCard::~AccountCard() = default;

void AccountCard::setAccount(std::optional<AccountCardSummary> account)
{
    if (m_account == account)
        return;
    m_account = std::move(account);
    refresh();
}

void AccountCard::setSigningIn(bool signingIn)
{
    if (m_signingIn == signingIn)
        return;
    m_signingIn = signingIn;
    refresh();
}

void AccountCard::setMenuEntries(std::vector<AccountMenuEntry> entries)
{
    // An equal list leaves the menu alone, so repeated updates do not clear it while the user has
    // it open.
    if (m_entries == entries)
        return;
    m_entries = std::move(entries);
    rebuildMenu();
}

void AccountCard::setFooter(QWidget *footer)
{
    if (m_footer == footer)
        return;
    // The card owns its footer: the old one is destroyed here, and deleting it also takes it out
    // of the layout. Null just removes it. The check above keeps a footer that is set twice from
    // being deleted and then added again.
    delete m_footer;
    m_footer = footer;
    if (footer)
        m_layout->addWidget(footer);
}

QAbstractButton *AccountCard::menuButton() const
{
    return m_menuButton;
}

QAbstractButton *AccountCard::signInButton() const
{
    return m_signIn;
}

QWidget *AccountCard::identityBlock() const
{
    return m_identity;
}

QWidget *AccountCard::badgeRow() const
{
    return m_badgeRow;
}

void AccountCard::openMenu()
{
    if (!m_account || m_menu->isEmpty())
        return;
    // Opens below the button's lower left corner. popup() returns at once, and the choice arrives
    // later through the action's triggered signal.
    m_menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
}

// Safe to repeat, since it derives everything from the stored state. It runs after a change of
// account or sign-in progress and when the view environment changes.
void AccountCard::refresh()
{
    const bool signedIn = m_account.has_value();
    m_signedIn->setVisible(signedIn);
    m_signedOut->setVisible(!signedIn);
    if (signedIn) {
        m_identity->setSummary(*m_account);
        m_badgeRow->setVisible(m_account->badge.has_value());
        // While the account has no badge the row is hidden but keeps its last content; setBadge
        // replaces that when a badge appears again.
        if (m_account->badge)
            m_badgeRow->setBadge(*m_account->badge, m_account->statusLine);
    } else if (m_menu->isVisible()) {
        // The account went away while its menu was open, and its entries no longer apply.
        m_menu->close();
    }
    // Disabled while a sign-in is under way, so a second click cannot ask for another.
    m_signIn->setEnabled(!m_signingIn);
    // A new line of the badge row may need another height at the same width, which its size
    // hint does not tell: the layouts above are asked again.
    m_signedIn->updateGeometry();
    updateGeometry();
    setAccessibleNameIfChanged(
        *this, signedIn ? m_account->accessibilityLabel() : AccountCardSummary::signedOutAccessibilityLabel());

    // The labels store their colours, unlike the painted parts, which look theirs up at each
    // paint. They must be set again here to follow a change of appearance.
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    setTextColor(m_notSignedIn, environment.labelColor(ViewEnvironment::LabelLevel::primary));
    setTextColor(m_invitation, environment.labelColor(ViewEnvironment::LabelLevel::secondary));
    update();
}

void AccountCard::rebuildMenu()
{
    // Clearing deletes the actions the menu owns, and their connections go with them.
    m_menu->clear();
    for (const AccountMenuEntry &entry : m_entries) {
        if (entry.action == AccountMenuEntry::Action::divider) {
            m_menu->addSeparator();
            continue;
        }
        QAction *action = m_menu->addAction(entry.title);
        // The entry is captured by value because m_entries may be replaced before the action is
        // triggered.
        connect(action, &QAction::triggered, this, [this, entry] { Q_EMIT entryChosen(entry); });
    }
}

void AccountCard::paintEvent(QPaintEvent *)
{
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border lies inside the card's edge.
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    // The outline is inset by half a pixel so that the 1-pixel pen fills whole pixels along
    // straight edges. The radius shrinks by the same half, so a corner of 10 is drawn at 9.5 and
    // the curves stay concentric.
    path.addRoundedRect(outline, cornerRadius - 0.5, cornerRadius - 0.5);
    painter.fillPath(path, environment.color(EmailSignInColors::fieldFill()));
    painter.setPen(QPen(environment.color(EmailSignInColors::idleBorder()), 1));
    painter.drawPath(path);
}

void AccountCard::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_account || m_menu->isEmpty()) {
        // The base class ignores the event, which lets a parent widget offer its own menu.
        QWidget::contextMenuEvent(event);
        return;
    }
    // A mouse request opens the menu at the pointer. A keyboard request has no meaningful pointer
    // position, so it opens at the button.
    if (event->reason() == QContextMenuEvent::Mouse)
        m_menu->popup(event->globalPos());
    else
        openMenu();
    event->accept();
}

bool AccountCard::event(QEvent *event)
{
    // Only refreshes; the event still goes on to QWidget below.
    if (event->type() == ViewEnvironment::changeEventType())
        refresh();
    // Shift+F10 asks for the context menu as the menu key does.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The modifiers must be exactly Shift, so Ctrl+Shift+F10 passes through. Key presses that
        // a focused child leaves unaccepted also arrive here.
        if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier && m_account) {
            openMenu();
            return true;
        }
    }
    return QWidget::event(event);
}

// Brings the card up to date from the current auth and workspace state. It can be called as often
// as needed, since the setters drop values that have not changed.
AccountMenuOffers showAccountOn(AccountCard &card, const HostedAuthManager &auth, const AccountWorkspace &account,
                   AccountMenuOffers offers)
{
    card.setAccount(AccountCardSummary::make(auth.state(), auth.accountIdentity(), account.currentAccountRestriction()));
    card.setSigningIn(auth.state().is(HostedAuthManager::State::Case::signingIn));
    // E-mail preferences stay on offer only if the caller offers them and the workspace holds a
    // value for them. The narrowed offers are returned, so the caller knows what the menu was
    // built from.
    offers.emailPreferences = offers.emailPreferences && account.state().emailPreferences.get().has_value();
    card.setMenuEntries(accountMenuEntries(offers, true));
    return offers;
}

// Connects the changes to the scheduler rather than to a card. Connecting schedules nothing by
// itself, so the first display needs its own call. The connections end when the sender or the
// scheduler is destroyed.
void followAccountFor(RefreshScheduler &refresh, HostedAuthManager &auth, AccountWorkspace &account)
{
    QObject::connect(&auth, &HostedAuthManager::stateChanged, &refresh, &RefreshScheduler::schedule);
    QObject::connect(&auth, &HostedAuthManager::accountIdentityChanged, &refresh, &RefreshScheduler::schedule);
    QObject::connect(&account.state(), &WorkbenchStateArea::changed, &refresh, &RefreshScheduler::schedule);
}
