/*
 * Shows a recording's chapters as painted rows under a heading, with an accent bar that fades in
 * on the chapter being played. Playback changes are passed to the model; its change signals reach
 * the rows view, where followMark updates the selection and the fades, and the delegate reads the
 * bar's strength back when it paints. Strengths and running fades are keyed by chapter id, and a
 * reset of the model drops both. Clicks and keys leave the rows view as a row number, which the
 * outer widget turns into a chapter for the host's callback.
 */
#include "insights/ChapterListView.h"

#include "insights/ChapterListModel.h"
#include "kit/AccessibilityAnnouncement.h"
#include "kit/KeyboardFocus.h"
#include "kit/OutlineLevelColor.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "recordings/PlaybackController.h"
#include "style/WorkbenchStyle.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// Row metrics, in points.
constexpr qreal chapterRowVerticalPadding = 4;
// The mark, 3 or 4 wide, is drawn inside these 8 points, so the text stays where it is whether or
// not the mark shows.
constexpr qreal chapterRowLeadingPadding = 8;
constexpr qreal chapterTimeToTitleSpacing = 8;
constexpr qreal chapterMarkWidth = 3;
constexpr qreal chapterMarkWidthIncreasedContrast = 4;
// Used twice: between the header and the rows, and between one row and the next, where it is part
// of the upper row's size hint.
constexpr int chapterListSpacing = 4;
// The spring of the mark (response 0.2 s, damping 0.85) as an ease-out of about the time it
// takes to settle.
constexpr int chapterMarkFadeMs = 250;

// The start times' grey: white at 62 % on dark, black at 62 % on light.
constexpr WorkbenchStyle::Shade chapterTimeDark{1.0, 0.62};
constexpr WorkbenchStyle::Shade chapterTimeLight{0.0, 0.62};

// Digits of one width make times of the same shape equally wide. The title starts where the time
// ends, so the titles of such rows line up.
QFont chapterTimeFont()
{
    return monospacedDigitsFont(TextStyle::caption);
}

QFont chapterTitleFont(bool isCurrent)
{
    return textStyleFont(TextStyle::callout, isCurrent ? QFont::DemiBold : QFont::Normal);
}

// A QLabel is static text to assistive technology; the list's header must be found as a
// heading, which Qt lets only an accessibility factory say.
class ChapterListHeading final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChapterListHeading)

public:
    using QLabel::QLabel;
    ~ChapterListHeading() override = default;
};

class ChapterHeadingAccessible final : public QAccessibleWidget
{
public:
    explicit ChapterHeadingAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Heading)
    {
    }

    // The name is read from the label at each request, so it follows a changed text. The cast
    // holds because the factory below builds this interface for ChapterListHeading alone.
    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return static_cast<const QLabel *>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface *chapterHeadingFactory(const QString &className, QObject *object)
{
    // Null tells Qt that this factory does not serve the class, and the search goes on elsewhere.
    // The exact match needs Q_OBJECT on the heading: without it the class name would be QLabel's
    // and the heading role would be lost.
    if (className != QLatin1StringView(ChapterListHeading::staticMetaObject.className()))
        return nullptr;
    return new ChapterHeadingAccessible(static_cast<QWidget *>(object));
}

void installChapterHeadingFactory()
{
    // The static local runs its initializer once per process, so further chapter lists do not
    // install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&chapterHeadingFactory);
        return true;
    }();
    (void)installed;
}

} // namespace

// The painted rows. The selection model carries the current chapter, which screen readers
// read as the selected row; the user cannot select.
class ChapterRowsView final : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChapterRowsView)

public:
    explicit ChapterRowsView(ChapterListModel &model, QWidget *parent);
    ~ChapterRowsView() override;

    [[nodiscard]] qreal markOpacity(const QString &chapterID) const { return m_markOpacity.value(chapterID, 0); }
    [[nodiscard]] bool isMarkSettled() const { return m_fades.isEmpty(); }
    [[nodiscard]] bool hasKeyboardFocusRing() const { return m_focusRing.isShown() && hasFocus(); }

Q_SIGNALS:
    void jumpRequested(int row);

protected:
    void updateGeometries() override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;

private:
    void rowsChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void resetMarks();
    void followMark(int row);
    void repaintChapter(const QString &chapterID);

    ChapterListModel &m_model;
    // The mark's strength by chapter id; absent is 0.
    QHash<QString, qreal> m_markOpacity;
    // Holds the fades still running, at most one for each chapter. A finished fade takes itself
    // out, which is why an empty hash means that the marks are settled.
    QHash<QString, QPointer<QVariantAnimation>> m_fades;
    KeyboardFocusRing m_focusRing;
};

namespace {

class ChapterRowDelegate final : public QStyledItemDelegate
{
public:
    explicit ChapterRowDelegate(ChapterRowsView &view)
        : QStyledItemDelegate(&view)
        , m_view(view)
    {
    }

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        // Before the first layout the viewport may have no width; at least 1 keeps the measuring
        // meaningful.
        const int width = std::max(m_view.viewport()->width(), 1);
        // The gap is reserved inside the item, and paint takes it off again. A measured height of
        // 31.2 gives 32 + 4 = 36, or 32 for the last row.
        return QSize(width, int(std::ceil(rowHeight(index, width))) + gapBelow(index));
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ViewEnvironment &environment = ViewEnvironment::of(&m_view);
        // The rows stand in the list's stack: the gap to the next row is not the row's.
        const QRectF row = QRectF(option.rect).adjusted(0, 0, 0, -gapBelow(index));
        const bool isCurrent = index.data(ChapterListModel::isCurrentRole).toBool();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);

        // The bar goes by the fade's strength, not by isCurrent: a chapter just left already has
        // its normal weight title while its bar is still fading out.
        const qreal mark = m_view.markOpacity(index.data(ChapterListModel::chapterIDRole).toString());
        if (mark > 0) {
            const qreal width = environment.increasedContrast() ? chapterMarkWidthIncreasedContrast : chapterMarkWidth;
            const QRectF bar(row.left(), row.top(), width, row.height());
            QPainterPath capsule;
            capsule.addRoundedRect(bar, width / 2, width / 2);
            painter->setOpacity(mark);
            painter->fillPath(capsule, ViewEnvironment::color(WorkbenchStyle::accent()));
            // Back to full strength, or the time and title would fade along with the bar.
            painter->setOpacity(1);
        }

        // The same measuring that sizeHint reserved the height with, so text and row agree on
        // where the title wraps.
        const Lines lines = measure(index, int(row.width()));
        const qreal baseline = row.top() + chapterRowVerticalPadding + lines.ascent;
        const qreal timeLeft = row.left() + chapterRowLeadingPadding;
        painter->setFont(chapterTimeFont());
        painter->setPen(ViewEnvironment::color(WorkbenchStyle::adaptiveShadeColor(
            environment.appearance(), environment.increasedContrast(), chapterTimeDark, chapterTimeLight)));
        painter->drawText(QPointF(timeLeft, baseline), index.data(ChapterListModel::startTextRole).toString());

        const QFont titleFont = chapterTitleFont(isCurrent);
        const QFontMetricsF titleMetrics(titleFont);
        // Time and title share one baseline, but the time is drawn from its baseline and the title
        // from the top of a rectangle, so the title's ascent is taken off. With a baseline at 116
        // and an ascent of 12, the rectangle starts at 104.
        const QRectF title(row.left() + lines.titleLeft, baseline - titleMetrics.ascent(), lines.titleWidth,
                           row.bottom() - (baseline - titleMetrics.ascent()));
        painter->setFont(titleFont);
        painter->setPen(environment.labelColor(ViewEnvironment::LabelLevel::primary));
        painter->drawText(title, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                          index.data(Qt::DisplayRole).toString());

        // The current index is the keyboard's row and may differ from the playing chapter, which
        // is the selected one. The outline is inset by 1 to leave room for the ring within the
        // row.
        if (m_view.hasKeyboardFocusRing() && m_view.currentIndex() == index) {
            QPainterPath outline;
            outline.addRoundedRect(row.adjusted(1, 1, -1, -1), WorkbenchStyle::cornerRadius,
                                   WorkbenchStyle::cornerRadius);
            paintKeyboardFocusRing(*painter, outline);
        }
        painter->restore();
    }

private:
    struct Lines
    {
        qreal ascent = 0;     // of the first line, the taller of time and title
        qreal titleLeft = 0; // from the row's leading edge
        qreal titleWidth = 0;
        qreal height = 0;
    };

    // The row's lines at `width`. The title is measured semibold whether current or not, so
    // that a row keeps its height when its mark moves.
    [[nodiscard]] static Lines measure(const QModelIndex &index, int width)
    {
        const QFontMetricsF time(chapterTimeFont());
        const QFontMetricsF title(chapterTitleFont(true));
        Lines lines;
        const qreal timeWidth = time.horizontalAdvance(index.data(ChapterListModel::startTextRole).toString());
        lines.titleLeft = chapterRowLeadingPadding + timeWidth + chapterTimeToTitleSpacing;
        // With a width of 200 and a time 30 wide, the title starts at 8 + 30 + 8 = 46 and has 154
        // left. In a very narrow list the width stops at 1 instead of going negative.
        lines.titleWidth = std::max<qreal>(width - lines.titleLeft, 1);
        // The height of 1e6 is in effect unlimited, so that a title wrapped over many lines is
        // measured in full.
        const QRectF titleBounds = title.boundingRect(QRectF(0, 0, lines.titleWidth, 1e6),
                                                      Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                                      index.data(Qt::DisplayRole).toString());
        lines.ascent = std::max(time.ascent(), title.ascent());
        const qreal below = std::max(time.descent(), std::max(titleBounds.height(), title.height()) - title.ascent());
        lines.height = chapterRowVerticalPadding + lines.ascent + below + chapterRowVerticalPadding;
        return lines;
    }

    [[nodiscard]] static qreal rowHeight(const QModelIndex &index, int width) { return measure(index, width).height; }

    [[nodiscard]] static int gapBelow(const QModelIndex &index)
    {
        return index.row() + 1 < index.model()->rowCount() ? chapterListSpacing : 0;
    }

    ChapterRowsView &m_view;
};

} // namespace

ChapterRowsView::ChapterRowsView(ChapterListModel &model, QWidget *parent)
    : QListView(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("chapter-list"));
    setModel(&model);
    setItemDelegate(new ChapterRowDelegate(*this));
    // Heights follow the width: a title wraps.
    setUpPaintedRowList(*this);
    setMouseTracking(false);
    setAccessibleName(QStringLiteral("Chapters"));
    connect(&model, &QAbstractItemModel::dataChanged, this, &ChapterRowsView::rowsChanged);
    // Connected after setModel on purpose: Qt calls slots in the order of connection, so the base
    // view has already reset its selection when resetMarks selects the current chapter.
    connect(&model, &QAbstractItemModel::modelReset, this, &ChapterRowsView::resetMarks);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            Q_EMIT jumpRequested(index.row());
    });
    // The model may already hold chapters, for which no reset signal will come. This needs the
    // selection model that setModel created.
    resetMarks();
}

// The fades are children of the view, but QObject would delete them only after the hashes they
// write to are gone. Deleting them here ends them while those members still exist.
ChapterRowsView::~ChapterRowsView()
{
    for (const QPointer<QVariantAnimation> &fade : std::as_const(m_fades))
        delete fade.data();
}

void ChapterRowsView::updateGeometries()
{
    QListView::updateGeometries();
    // As tall as the rows: the host scrolls.
    const int height = std::max(contentsSize().height(), 0) + 2 * frameWidth();
    // setFixedHeight resizes the view, which can lead back here; the test ends that loop. The
    // minimum is compared too, since a layout may have given the right height without its being
    // fixed. Rows of 36, 36 and 32 with a frame of 1 make 106.
    if (height != this->height() || minimumHeight() != height)
        setFixedHeight(height);
}

void ChapterRowsView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    // QListView lays every row out again on any change, which repaints the whole list. A
    // new mark or playability keeps each row's height (a title is measured semibold either
    // way), so the changed rows alone are repainted; a new title or time is laid out.
    const bool keepsHeights = !roles.isEmpty() && !roles.contains(Qt::DisplayRole)
                              && !roles.contains(ChapterListModel::startTextRole);
    // An empty role list means that anything may have changed, so it takes the full layout. The
    // short path calls the grandparent's version to go past QListView's own.
    if (keepsHeights)
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    else
        QListView::dataChanged(topLeft, bottomRight, roles);
}

void ChapterRowsView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Without a current row the key falls through to QListView, as do the keys not listed
        // here, such as the arrows that move the current row.
        if (currentIndex().isValid()) {
            Q_EMIT jumpRequested(currentIndex().row());
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QListView::keyPressEvent(event);
}

void ChapterRowsView::focusInEvent(QFocusEvent *event)
{
    m_focusRing.focusIn(*event);
    // Gives the keyboard a row to start from. NoUpdate leaves the selection alone, since that
    // stands for the playing chapter.
    if (!currentIndex().isValid() && m_model.rowCount() > 0)
        selectionModel()->setCurrentIndex(m_model.index(0), QItemSelectionModel::NoUpdate);
    QListView::focusInEvent(event);
    // The delegate paints the focus ring, so the rows must be repainted when the focus comes or
    // goes.
    viewport()->update();
}

void ChapterRowsView::focusOutEvent(QFocusEvent *event)
{
    m_focusRing.focusOut();
    QListView::focusOutEvent(event);
    viewport()->update();
}

bool ChapterRowsView::event(QEvent *event)
{
    if (event->type() == ViewEnvironment::changeEventType()) {
        // The contrast widens the mark; the appearance recolours everything.
        viewport()->update();
    }
    return QListView::event(event);
}

void ChapterRowsView::rowsChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    // Each row in the range is checked, whatever changed in it; followMark returns early where the
    // mark is already right or on its way.
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
        followMark(row);
}

void ChapterRowsView::resetMarks()
{
    // Deleting a running animation does not emit finished, so the handler that takes entries out
    // of m_fades cannot run during this loop.
    for (const QPointer<QVariantAnimation> &fade : std::as_const(m_fades))
        delete fade.data();
    m_fades.clear();
    m_markOpacity.clear();
    // New chapters show their mark at once.
    if (const std::optional<qsizetype> current = m_model.currentIndex())
        m_markOpacity.insert(m_model.chapter(*current).id, 1);
    selectionModel()->clearSelection();
    if (const std::optional<qsizetype> current = m_model.currentIndex())
        selectionModel()->select(m_model.index(int(*current)), QItemSelectionModel::Select);
}

void ChapterRowsView::followMark(int row)
{
    const QString id = m_model.chapter(row).id;
    // Comparing an empty optional with a row gives false, so when no chapter is playing, every row
    // checked loses its mark.
    const bool isCurrent = m_model.currentIndex() == qsizetype(row);
    const QModelIndex index = m_model.index(row);
    if (isCurrent != selectionModel()->isSelected(index))
        selectionModel()->select(index, isCurrent ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);

    const qreal target = isCurrent ? 1 : 0;
    QPointer<QVariantAnimation> running = m_fades.value(id);
    // A fade already heading for this target goes on undisturbed; restarting it at each change of
    // the row would keep it from ending.
    if (running && running->endValue().toReal() == target)
        return;
    if (!running && markOpacity(id) == target)
        return;
    // The fade turns round: the new one starts from the strength reached so far. A chapter left
    // when its mark is at 0.6 fades from 0.6 to 0, with no jump.
    delete running.data();
    m_fades.remove(id);

    const ViewEnvironment &environment = ViewEnvironment::of(this);
    // Nobody would see a fade in a hidden list, and Reduce Motion asks for none, so the mark takes
    // its final strength at once.
    if (environment.reduceMotion() || !isVisible()) {
        if (target > 0)
            m_markOpacity.insert(id, target);
        else
            m_markOpacity.remove(id);
        repaintChapter(id);
        return;
    }
    auto *fade = new QVariantAnimation(this);
    fade->setStartValue(markOpacity(id));
    fade->setEndValue(target);
    fade->setDuration(chapterMarkFadeMs);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    // The fade remembers the id, not the row, and repaintChapter looks up the row for each frame.
    connect(fade, &QVariantAnimation::valueChanged, this, [this, id](const QVariant &value) {
        m_markOpacity.insert(id, value.toReal());
        repaintChapter(id);
    });
    connect(fade, &QVariantAnimation::finished, this, [this, id, target] {
        if (target > 0)
            m_markOpacity.insert(id, target);
        else
            m_markOpacity.remove(id);
        // The animation is still emitting this signal, so it is taken out of the hash now and
        // deleted later from the event loop.
        if (QPointer<QVariantAnimation> done = m_fades.take(id))
            done->deleteLater();
        repaintChapter(id);
    });
    m_fades.insert(id, fade);
    fade->start();
}

// Updates only the chapter's own rectangle, and does nothing when the id is no longer in the
// model.
void ChapterRowsView::repaintChapter(const QString &chapterID)
{
    const std::vector<RecordingChapter> &chapters = m_model.chapters();
    const auto found = std::find_if(chapters.begin(), chapters.end(),
                                    [&](const RecordingChapter &chapter) { return chapter.id == chapterID; });
    if (found != chapters.end())
        viewport()->update(visualRect(m_model.index(int(found - chapters.begin()))));
}

ChapterListView::ChapterListView(PlaybackController &playback, QWidget *parent)
    : QWidget(parent)
    , m_playback(playback)
    , m_model(new ChapterListModel(this))
{
    installChapterHeadingFactory();
    setObjectName(QStringLiteral("chapterList"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(chapterListSpacing);

    m_header = new ChapterListHeading(QStringLiteral("Chapters"), this);
    m_header->setObjectName(QStringLiteral("chapterListHeader"));
    m_header->setTextFormat(Qt::PlainText);
    m_header->setFont(textStyleFont(TextStyle::caption, QFont::DemiBold));
    layout->addWidget(m_header);

    m_rows = new ChapterRowsView(*m_model, this);
    layout->addWidget(m_rows);
    // The rows have a fixed height, so the stretch takes what is left over and keeps them at the
    // top.
    layout->addStretch(1);
    connect(m_rows, &ChapterRowsView::jumpRequested, this, &ChapterListView::jump);

    connect(m_model, &ChapterListModel::currentChapterEntered, this, [this](int row) {
        announceForAccessibility(this, QStringLiteral("Chapter: ") + m_model->chapter(row).title);
    });
    connect(&playback, &PlaybackController::changed, this,
            [this] { m_model->setPlayback(m_playback.recordingID(), m_playback.positionMs()); });
    // The signal tells only of later changes; the state the controller is already in must be read
    // once here.
    m_model->setPlayback(playback.recordingID(), playback.positionMs());
    applyEnvironment();
}

ChapterListView::~ChapterListView() = default;

void ChapterListView::setChapters(std::vector<RecordingChapter> chapters, const QString &recordingID)
{
    m_model->setChapters(std::move(chapters), recordingID);
}

void ChapterListView::setCanPlay(bool canPlay)
{
    m_model->setCanPlay(canPlay);
}

void ChapterListView::setOnJump(JumpAction onJump)
{
    m_onJump = std::move(onJump);
}

QAbstractItemView *ChapterListView::rows() const
{
    return m_rows;
}

qreal ChapterListView::markOpacity(int row) const
{
    if (row < 0 || row >= m_model->rowCount())
        return 0;
    return m_rows->markOpacity(m_model->chapter(row).id);
}

bool ChapterListView::isMarkSettled() const
{
    return m_rows->isMarkSettled();
}

bool ChapterListView::event(QEvent *event)
{
    // The environment depends on where the widget sits, so a new parent can change the header's
    // colour as well.
    if (event->type() == ViewEnvironment::changeEventType() || event->type() == QEvent::ParentChange)
        applyEnvironment();
    return QWidget::event(event);
}

void ChapterListView::applyEnvironment()
{
    setTextColor(m_header, ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::secondary));
}

void ChapterListView::jump(int row)
{
    // Nothing happens while the host has set no callback, or when the row is outside the model.
    if (m_onJump && row >= 0 && row < m_model->rowCount())
        m_onJump(m_model->chapter(row));
}

#include "ChapterListView.moc"
