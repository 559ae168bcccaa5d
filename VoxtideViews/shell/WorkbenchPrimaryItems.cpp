#include "shell/WorkbenchPrimaryItems.h"

#include "audio/AudioSourceMenu.h"
#include "kit/AccessibleMenu.h"
#include "kit/AccessibleText.h"
#include "kit/MenuPalette.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "kit/WindowCompositing.h"
#include "kit/WorkbenchButton.h"
#include "model/LanguageCode.h"
#include "settings/TranslationSettingsForm.h"
#include "recordingsmodel/RecordingsModel.h"
#include "shell/NotesSyncBadge.h"
#include "shell/RecordingExportMenu.h"
#include "shell/ShortcutText.h"
#include "shell/WorkbenchRecordingControls.h"
#include "shell/WorkbenchWindow.h"
#include "workbench/WorkbenchCommandTable.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchNavigator.h"
#include "workbench/WorkbenchStatusTexts.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// The popover's arrow, pointing up at the button, and its card's corners.
constexpr int arrowHeight = 8;
constexpr int arrowHalfWidth = 9;
constexpr qreal popoverCornerRadius = 10;
// The least room between the card and its window's sides.
constexpr int windowMargin = 8;

// A card below its button with an arrow on its top edge pointing at the button's
// middle. It closes on a click elsewhere or on Escape, and says so.
class LanguagePopover final : public QWidget
{
public:
    LanguagePopover(QWidget *content, std::function<void()> onClosed, QWidget *parent)
        : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
        , m_onClosed(std::move(onClosed))
    {
        setObjectName(QStringLiteral("languagePopover"));
        // The arrow and the rounded corners need a compositor to show the window behind
        // them; without one the card fills its window, square.
        m_rounded = WindowCompositing::isActive();
        setAttribute(Qt::WA_TranslucentBackground, m_rounded);
        // A click on the languages button closes the popover and ends there, rather than
        // reaching the button and opening it again.
        setAttribute(Qt::WA_NoMouseReplay);
        setAccessibleName(QStringLiteral("Languages and glossary"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(WorkbenchPrimaryItems::popoverPadding,
                                   WorkbenchPrimaryItems::popoverPadding + arrowHeight,
                                   WorkbenchPrimaryItems::popoverPadding, WorkbenchPrimaryItems::popoverPadding);
        column->addWidget(content);
        setFixedWidth(WorkbenchPrimaryItems::popoverWidth);
    }

    // After this, closing tells nobody.
    void forgetOwner() { m_onClosed = nullptr; }

    // Opens under `anchor`, its arrow at the anchor's middle.
    void present(const QWidget &anchor)
    {
        // As tall as the content at the card's fixed width. The form wraps its notes, and
        // adjustSize would measure it at the layout's narrower preferred width, leaving
        // empty room under it.
        const int height = heightForWidth(width());
        resize(width(), height > 0 ? height : sizeHint().height());
        const QPoint bottom = anchor.mapToGlobal(QPoint(anchor.width() / 2, anchor.height()));
        QPoint at(bottom.x() - width() / 2, bottom.y() + 2);
        // Kept over the anchor's window, so that a button near its edge opens the card
        // inwards with the arrow still on the button.
        const QRect window = anchor.window()->frameGeometry();
        at.setX(std::clamp(at.x(), window.left() + windowMargin,
                           std::max(window.left() + windowMargin, window.right() + 1 - windowMargin - width())));
        m_arrowX = bottom.x() - at.x();
        move(at);
        setPalette(ViewEnvironment::of(this).palette());
        show();
        raise();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ViewEnvironment &environment = ViewEnvironment::of(this);
        QPainter painter(this);
        if (!m_rounded) {
            painter.fillRect(rect(), environment.color(WorkbenchStyle::paperShade()));
            painter.setPen(environment.color(WorkbenchStyle::borderShade()));
            painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
            return;
        }
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(rect()).adjusted(0.5, arrowHeight + 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(card, popoverCornerRadius, popoverCornerRadius);
        const qreal x = std::clamp<qreal>(m_arrowX, popoverCornerRadius + arrowHalfWidth,
                                          width() - popoverCornerRadius - arrowHalfWidth);
        QPainterPath arrow;
        arrow.moveTo(x - arrowHalfWidth, card.top() + 1);
        arrow.lineTo(x, 0.5);
        arrow.lineTo(x + arrowHalfWidth, card.top() + 1);
        arrow.closeSubpath();
        path = path.united(arrow);
        painter.fillPath(path, environment.color(WorkbenchStyle::paperShade()));
        painter.strokePath(path, QPen(environment.color(WorkbenchStyle::borderShade()), 1));
    }

    void hideEvent(QHideEvent *event) override
    {
        QWidget::hideEvent(event);
        if (m_onClosed)
            m_onClosed();
    }

    bool event(QEvent *event) override
    {
        if (event->type() == ViewEnvironment::changeEventType()) {
            setPalette(ViewEnvironment::of(this).palette());
            update();
        }
        return QWidget::event(event);
    }

private:
    std::function<void()> m_onClosed;
    bool m_rounded = true;
    int m_arrowX = WorkbenchPrimaryItems::popoverWidth / 2;
};

} // namespace

WorkbenchPrimaryItems::WorkbenchPrimaryItems(WorkbenchWindow &window, QWidget *parent)
    : QWidget(parent)
    , m_window(window)
    , m_audioSource(new AudioSourceMenu(window.model()))
    , m_captions(new WorkbenchButton(WorkbenchButton::Style::secondary))
    , m_languages(new WorkbenchButton(WorkbenchButton::Style::secondary))
    , m_inspector(new WorkbenchButton(WorkbenchButton::Style::secondary))
    , m_export(new WorkbenchButton(WorkbenchButton::Style::secondary))
    , m_exportMenu(new QMenu(this))
    , m_notesBadge(new NotesSyncBadge(window.model().notes().state()))
{
    setObjectName(QStringLiteral("primaryToolbarItems"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(WorkbenchRecordingControls::groupSpacing);
    row->addWidget(m_audioSource, 0, Qt::AlignVCenter);
    const QFont controlFont = textStyleFont(TextStyle::body);
    for (WorkbenchButton *button : {m_captions, m_languages}) {
        button->setFont(controlFont);
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    // One of the toolbar's own buttons, whose chevron says that it opens a menu.
    m_export->setObjectName(QStringLiteral("recording-export-menu"));
    m_export->setText(QStringLiteral("Export"));
    m_export->setSymbol(QStringLiteral("square.and.arrow.up"));
    m_export->setShowsMenuIndicator(true);
    m_export->setAccessibleName(QStringLiteral("Export"));
    m_export->setToolTip(QStringLiteral("Export or share this recording"));
    m_export->setFont(controlFont);
    m_exportMenu->setAccessibleName(QStringLiteral("Export"));
    connect(m_export, &WorkbenchButton::clicked, this,
            [this] { m_exportMenu->popup(m_export->mapToGlobal(QPoint(0, m_export->height()))); });
    openMenuWithKeys(*m_export);
    readMenuUnder(*m_exportMenu, *this);
    connect(m_exportMenu, &QMenu::aboutToShow, this, [this] {
        // A menu is a window of its own: it takes the appearance from the toolbar as it opens.
        m_exportMenu->setPalette(menuPalette(ViewEnvironment::of(this)));
        if (const Recording *recording = shownRecording())
            fillRecordingExportMenu(*m_exportMenu, m_window, *recording);
        else
            m_exportMenu->clear();
    });
    row->addWidget(m_export, 0, Qt::AlignVCenter);
    row->addWidget(m_notesBadge, 0, Qt::AlignVCenter);
    m_inspector->setFont(controlFont);
    row->addWidget(m_inspector, 0, Qt::AlignVCenter);

    // A toolbar shows these two by their symbols; their titles name them to assistive
    // technology where no state-dependent name is given.
    m_captions->setObjectName(QStringLiteral("floating-captions-toggle"));
    m_captions->setSymbol(WorkbenchCommandTable::of(WorkbenchCommand::toggleFloatingCaptions).face(false).symbol);
    connect(m_captions, &WorkbenchButton::clicked, this, [this] { m_window.macCommandActions().toggleCaptionsPanel(); });

    m_languages->setObjectName(QStringLiteral("target-language-drawer"));
    m_languages->setToolTip(QStringLiteral("Languages and glossary"));
    connect(m_languages, &WorkbenchButton::clicked, this,
            [this] { m_window.setLanguagePopoverPresented(!m_window.isLanguagePopoverPresented()); });

    m_inspector->setObjectName(QStringLiteral("inspector-toggle"));
    const WorkbenchCommandEntry &inspector = WorkbenchCommandTable::of(WorkbenchCommand::toggleInspector);
    m_inspector->setSymbol(inspector.face(false).symbol);
    m_inspector->setToolTip(helpWithShortcut(inspector.face(false).help, inspector.command));
    connect(m_inspector, &WorkbenchButton::clicked, this, [this] { m_window.toggleInspector(); });

    WorkbenchModel &model = window.model();
    connect(&model.live().session(), &WorkbenchStateArea::changed, m_refresh, &RefreshScheduler::schedule);
    connect(&model.live().capture(), &WorkbenchStateArea::changed, m_refresh, &RefreshScheduler::schedule);
    connect(&window.navigation(), &WorkbenchNavigator::changed, m_refresh, &RefreshScheduler::schedule);
    connect(&model.recordings().state(), &WorkbenchStateArea::changed, m_refresh, &RefreshScheduler::schedule);
    connect(&window, &WorkbenchWindow::toolbarStateChanged, m_refresh, &RefreshScheduler::schedule);
    connect(&window, &WorkbenchWindow::commandActionsChanged, m_refresh, &RefreshScheduler::schedule);
    refresh();
}

WorkbenchPrimaryItems::~WorkbenchPrimaryItems()
{
    // Its closing must not reach back into a window that is going away.
    if (m_popover)
        static_cast<LanguagePopover *>(m_popover.data())->forgetOwner();
    delete m_popover;
}

void WorkbenchPrimaryItems::refresh()
{
    const bool onLivePage = m_window.navigation().navigation().isShowingLivePage();
    const bool isRecording = m_window.model().live().session().isRecording.get();
    const WorkbenchCaptureState &capture = m_window.model().live().capture();

    m_audioSource->setVisible(onLivePage);
    m_captions->setVisible(onLivePage);
    m_languages->setVisible(onLivePage);
    m_export->setVisible(shownRecording() != nullptr);

    const bool captionsOpen = m_window.isCaptionsPanelOpen();
    const WorkbenchCommandEntry &captions = WorkbenchCommandTable::of(WorkbenchCommand::toggleFloatingCaptions);
    m_captions->setToolTip(helpWithShortcut(captions.face(captionsOpen).help, captions.command));
    setAccessibleNameIfChanged(*m_captions, captions.face(captionsOpen).accessibleName);

    m_languages->setText(languagePairLabel(capture));
    m_languages->setEnabled(!isRecording);
    setAccessibleNameIfChanged(*m_languages, QStringLiteral("Languages: ") + nativeName(capture.sourceLanguage.get())
                                                   + QStringLiteral(" to ") + nativeName(capture.selectedOutput.get()));

    setAccessibleNameIfChanged(*m_inspector, WorkbenchCommandTable::of(WorkbenchCommand::toggleInspector)
                                                   .face(m_window.navigation().navigation().isInspectorPresented)
                                                   .accessibleName);

    if (m_form)
        m_form->setEnabled(!isRecording);
    refreshPopover(onLivePage);
}

const Recording *WorkbenchPrimaryItems::shownRecording() const
{
    const QList<WorkbenchDetail> &path = m_window.navigation().navigation().path;
    if (path.isEmpty() || path.last().kind != WorkbenchDetail::Kind::recording)
        return nullptr;
    return m_window.model().recordings().recording(path.last().id);
}

void WorkbenchPrimaryItems::refreshPopover(bool onLivePage)
{
    const bool shown = m_window.isLanguagePopoverPresented() && onLivePage && m_languages->isVisible();
    // Made on its first presentation: the form's pickers cost the start's first frame
    // without being on it.
    if (shown && !m_form) {
        m_form = new TranslationSettingsForm(m_window.model());
        m_form->setEnabled(!m_window.model().live().session().isRecording.get());
        m_popover = new LanguagePopover(m_form, [this] { popoverClosed(); }, this);
    }
    if (!m_popover)
        return;
    auto &popover = static_cast<LanguagePopover &>(*m_popover);
    if (shown && !popover.isVisible())
        popover.present(*m_languages);
    else if (!shown && popover.isVisible())
        popover.hide();
}

void WorkbenchPrimaryItems::popoverClosed()
{
    if (m_window.isLanguagePopoverPresented())
        m_window.setLanguagePopoverPresented(false);
}
