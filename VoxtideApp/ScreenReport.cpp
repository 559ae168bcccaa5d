#include "ScreenReport.h"

#include "app/AppSession.h"
#include "captions/CaptionStageModel.h"
#include "captions/CaptionStageView.h"
#include "insights/LiveOutlineFollowingView.h"
#include "insights/LiveOutlineRowModel.h"
#include "insights/LiveOutlineView.h"
#include "insights/LiveSummaryCard.h"
#include "kit/ViewEnvironment.h"
#include "recordings/PlaybackController.h"
#include "workbench/WorkbenchModel.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

const QString errorLabelPrefix = QStringLiteral("Error: ");

QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

bool isIdentified(const QWidget &widget)
{
    static const QRegularExpression identifier(QStringLiteral("^[a-z]+(-[a-z]+)+$"));
    return identifier.match(widget.objectName()).hasMatch();
}

// The rows of an identified list that are in its view now, with the text they show. A list
// as tall as its rows, scrolled by an area around it, shows only what that area lets through.
void appendRows(const QAbstractItemView &list, QStringList &lines)
{
    const QAbstractItemModel *model = list.model();
    if (!model)
        return;
    const QRect shown = list.viewport()->visibleRegion().boundingRect();
    for (int row = 0; row < model->rowCount(list.rootIndex()); ++row) {
        const QModelIndex index = model->index(row, 0, list.rootIndex());
        const QRect area = list.visualRect(index);
        if (!area.intersects(shown))
            continue;
        const QPoint place = list.viewport()->mapToGlobal(area.topLeft());
        lines.append(QStringLiteral("row: %1 %2 %3,%4 %5x%6 %7")
                         .arg(list.objectName())
                         .arg(row)
                         .arg(place.x())
                         .arg(place.y())
                         .arg(area.width())
                         .arg(area.height())
                         .arg(oneLine(index.data(Qt::DisplayRole).toString())));
    }
}

// The controls of `window` that carry an identifier, the error banners among them, and the
// caption stage.
void appendContents(const QWidget &window, bool withBanners, QStringList &lines)
{
    for (const QWidget *widget : window.findChildren<QWidget *>()) {
        if (!widget->isVisible())
            continue;
        const QString name = widget->accessibleName();
        if (withBanners && name.startsWith(errorLabelPrefix))
            lines.append(QStringLiteral("banner: ") + oneLine(name.mid(errorLabelPrefix.size())));
        if (isIdentified(*widget)) {
            const QPoint place = widget->mapToGlobal(QPoint(0, 0));
            lines.append(QStringLiteral("control: %1 %2 %3,%4 %5x%6 %7")
                             .arg(widget->objectName(),
                                  widget->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"))
                             .arg(place.x())
                             .arg(place.y())
                             .arg(widget->width())
                             .arg(widget->height())
                             .arg(oneLine(name)));
        }
        if (const auto *list = qobject_cast<const QAbstractItemView *>(widget); list && isIdentified(*list))
            appendRows(*list, lines);
        if (const auto *stage = qobject_cast<const CaptionStageView *>(widget)) {
            const std::vector<CaptionTimelinePair> &pairs = stage->model().pairs();
            const auto translated = std::ranges::count_if(pairs, [](const CaptionTimelinePair &pair) {
                return pair.translation && !pair.translation->text.isEmpty();
            });
            lines.append(QStringLiteral("captions: %1 rows, %2, %3 translated")
                             .arg(stage->rowCount())
                             .arg(stage->isFollowingLatest() ? QStringLiteral("following")
                                                             : QStringLiteral("not following"))
                             .arg(translated));
        }
        // The inspector's live part: the outline with how many points it has and whether it
        // keeps the newest in view, or the summary card's text.
        if (const auto *outline = qobject_cast<const LiveOutlineFollowingView *>(widget)) {
            const std::optional<LiveOutline> &shown = outline->outlineView().model().outline();
            lines.append(QStringLiteral("outline: %1 points, %2")
                             .arg(shown ? shown->points().size() : 0)
                             .arg(outline->following().isFollowingNewest() ? QStringLiteral("following")
                                                                           : QStringLiteral("not following")));
        }
        if (const auto *card = qobject_cast<const LiveSummaryCard *>(widget); card && card->text().isVisible())
            lines.append(QStringLiteral("summary: ") + oneLine(card->text().text()));
    }
}

// The items of the window's menu bar, whether or not a menu is open.
void appendMenuItems(const QWidget &window, QStringList &lines)
{
    const QMenuBar *bar = window.findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly);
    if (!bar)
        return;
    for (const QAction *menu : bar->actions()) {
        if (!menu->menu())
            continue;
        for (const QAction *item : menu->menu()->actions()) {
            if (item->isSeparator() || item->objectName().isEmpty())
                continue;
            lines.append(QStringLiteral("menu: %1 %2 %3")
                             .arg(item->objectName(),
                                  item->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"),
                                  oneLine(item->text())));
        }
    }
}

} // namespace

bool ScreenReport::isRequested()
{
    return !qEnvironmentVariableIsEmpty("VOXTIDE_TEST_SCREEN_REPORT");
}

qint64 ScreenReport::now()
{
    return FirstPaintReport::now();
}

ScreenReport::ScreenReport(QObject *parent)
    : QObject(parent)
    , m_poll(new QTimer(this))
{
    // Polled rather than wired to each view: the report must not depend on how a banner
    // or a card is built, only on what is on screen.
    m_poll->setInterval(100);
    connect(m_poll, &QTimer::timeout, this, &ScreenReport::poll);
    m_poll->start();
    // Presses and the caption stage's paints are seen wherever they happen, in windows
    // and sheets made later too.
    qApp->installEventFilter(this);
}

ScreenReport::~ScreenReport() = default;

void ScreenReport::watchMainWindow(QWidget *window)
{
    m_window = window;
}

void ScreenReport::watchSession(AppSession &session)
{
    m_session = &session;
    if (session.hasBootstrapped()) {
        write(QStringLiteral("bootstrapped"));
        return;
    }
    connect(&session, &AppSession::bootstrapFinished, this, [] { write(QStringLiteral("bootstrapped")); },
            Qt::SingleShotConnection);
}

bool ScreenReport::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    if (event->type() == QEvent::Paint) {
        if (widget == m_window && !m_firstFrameWritten) {
            m_firstFrameWritten = true;
            write(QStringLiteral("first-frame ")
                  + (ViewEnvironment::of(widget).isDark() ? QStringLiteral("dark") : QStringLiteral("light")));
        } else if (widget != m_window && !m_captionPainted) {
            noteStagePaint(widget);
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const auto *release = static_cast<QMouseEvent *>(event);
        if (release->timestamp() != m_lastReleaseTimestamp) {
            m_lastReleaseTimestamp = release->timestamp();
            notePress(widget, release->globalPosition().toPoint());
        }
    }
    return QObject::eventFilter(watched, event);
}

void ScreenReport::notePress(QWidget *target, const QPoint &globalPosition)
{
    // The press belongs to the nearest identified control around the part that was hit
    // (a button's label, a field's inner entry), when it ends over that control.
    for (QWidget *widget = target; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
        if (!isIdentified(*widget))
            continue;
        if (widget->rect().contains(widget->mapFromGlobal(globalPosition)))
            write(QStringLiteral("pressed %1 %2").arg(widget->objectName()).arg(now()));
        return;
    }
}

void ScreenReport::noteStagePaint(QWidget *viewport)
{
    // The rows are painted on the viewport of the stage's list.
    const QWidget *list = viewport->parentWidget();
    if (!list || list->objectName() != u"caption-stage-list")
        return;
    const auto *stage = qobject_cast<const CaptionStageView *>(list->parentWidget());
    if (!stage || viewport != static_cast<const QAbstractScrollArea *>(list)->viewport())
        return;
    const auto [first, end] = stage->visibleRows();
    if (first >= end)
        return;
    m_captionPainted = true;
    // As with the first paint: on screen by the next turn.
    QTimer::singleShot(0, this, [] { write(QStringLiteral("first-caption %1").arg(now())); });
}

void ScreenReport::poll()
{
    QStringList lines = screenLines();
    if (lines == m_lastLines)
        return;
    m_lastLines = lines;
    const bool nothingRaised = std::ranges::none_of(lines, [](const QString &line) {
        return line.startsWith(QLatin1StringView("banner: ")) || line.startsWith(QLatin1StringView("sheet: "));
    });
    if (nothingRaised)
        write(QStringLiteral("none"));
    for (const QString &line : std::as_const(lines))
        write(line);
}

QStringList ScreenReport::screenLines() const
{
    QStringList lines;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        if (qobject_cast<QDialog *>(window)) {
            QStringList texts;
            for (const QLabel *label : window->findChildren<QLabel *>()) {
                if (label->isVisible() && !label->text().isEmpty())
                    texts.append(oneLine(label->text()));
            }
            lines.append(QStringLiteral("sheet: ") + texts.join(QStringLiteral(" | ")));
            appendContents(*window, false, lines);
            continue;
        }
        appendContents(*window, true, lines);
        appendMenuItems(*window, lines);
    }
    if (m_session) {
        // Whole seconds: the position moves 30 times a second while playing, the report
        // once a second.
        const PlaybackController &playback = m_session->model().playback();
        if (const std::optional<QString> &recordingID = playback.recordingID())
            lines.append(QStringLiteral("playback: %1 %2 at %3 s, %4x")
                             .arg(*recordingID,
                                  playback.isPlaying() ? QStringLiteral("playing") : QStringLiteral("paused"))
                             .arg(playback.positionMs() / 1000)
                             .arg(double(playback.rate())));
        // A play request waiting for its audio, in whole percent once the size is known.
        const WorkbenchRecordingsState &recordings = m_session->model().recordings().state();
        if (const std::optional<QString> &waiting = recordings.pendingPlaybackRecordingID.get()) {
            const std::optional<double> &progress = recordings.pendingPlaybackDownloadProgress.get();
            lines.append(QStringLiteral("download: %1 %2")
                             .arg(*waiting, progress ? QStringLiteral("%1%").arg(int(*progress * 100))
                                                     : QStringLiteral("started")));
        }
    }
    return lines;
}

void ScreenReport::write(const QString &line)
{
    FirstPaintReport::write(line);
}
