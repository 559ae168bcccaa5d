/*
 * Makes a row of checkable buttons act as one choice. A QButtonGroup files each segment under its
 * tag and unchecks the old one when another is checked. A click travels through the group's
 * idClicked to `chosen`, while selectTag() checks the segment directly and so reports nothing.
 * Each segment paints its own piece of the common outline.
 */
#include "settings/SettingsSegmentedPicker.h"

#include "kit/ViewEnvironment.h"
#include "style/WorkbenchStyle.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

// The small control size.
constexpr int segmentHeight = 22;
constexpr int segmentPadding = 10;
constexpr int minimumSegmentWidth = 32;
constexpr qreal cornerRadius = 6;

} // namespace

SettingsSegment::SettingsSegment(const QString &text, const QString &accessibleName, QWidget *parent)
    : PaintedButton(parent)
{
    setText(text);
    setAccessibleName(accessibleName);
    setCheckable(true);
    // Covers segments that merely share a parent; for those in a QButtonGroup, the group's own
    // exclusivity applies instead.
    setAutoExclusive(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

SettingsSegment::~SettingsSegment() = default;

QSize SettingsSegment::sizeHint() const
{
    // A text 40 wide gives 40 + 2 * 10 = 60; one 8 wide would give 28 and is raised to 32.
    return {std::max(minimumSegmentWidth, fontMetrics().horizontalAdvance(text()) + 2 * segmentPadding),
            segmentHeight};
}

void SettingsSegment::paintEvent(QPaintEvent *)
{
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);

    // The segments share one outline: the first and the last round their outer corners.
    const auto *siblings = parentWidget();
    // Looks just past each side at mid-height for a visible neighbour. With a segment at x 0 and
    // 60 wide, the probes are at -1, outside the parent, and at 61, inside a next segment that
    // starts at 60. This relies on the row having no spacing or margins.
    const bool first = !siblings || siblings->childAt(x() - 1, y() + height() / 2) == nullptr;
    const bool last = !siblings || siblings->childAt(x() + width() + 1, y() + height() / 2) == nullptr;
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    // On a side with a neighbour the outline is pushed out by the corner radius, so its curve
    // falls beyond the widget and the clip leaves a straight edge. At 60 wide, the right edge
    // moves from 59.5 to 65.5 and is cut at 60.
    outline.addRoundedRect(frame.adjusted(first ? 0 : -cornerRadius, 0, last ? 0 : cornerRadius, 0), cornerRadius,
                           cornerRadius);
    QPainterPath clip;
    clip.addRect(rect());
    const QPainterPath shape = outline.intersected(clip);

    if (isChecked()) {
        painter.fillPath(shape, ViewEnvironment::color(WorkbenchStyle::accent()));
    } else if (isDown()) {
        painter.fillPath(shape, environment.color(WorkbenchStyle::faintShade()));
    }
    painter.setPen(QPen(environment.color(WorkbenchStyle::borderShade()), 1));
    painter.drawPath(shape);

    painter.setPen(isChecked() ? ViewEnvironment::color(WorkbenchStyle::glyphWhite())
                               : environment.labelColor(ViewEnvironment::LabelLevel::primary));
    painter.drawText(rect(), Qt::AlignCenter, text());
    focusRing().paint(painter, QRectF(rect()).adjusted(1, 1, -1, -1), cornerRadius - 1);
}

bool SettingsSegment::event(QEvent *event)
{
    if (event->type() == ViewEnvironment::changeEventType())
        update();
    return QAbstractButton::event(event);
}

SettingsSegmentedPicker::SettingsSegmentedPicker(QWidget *parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    connect(m_group, &QButtonGroup::idClicked, this, &SettingsSegmentedPicker::chosen);
}

SettingsSegmentedPicker::~SettingsSegmentedPicker() = default;

void SettingsSegmentedPicker::addSegment(const QString &text, const QString &accessibleName, int tag)
{
    auto *segment = new SettingsSegment(text, accessibleName, this);
    // Tags must differ, and -1 cannot be one: QButtonGroup takes it as a request to assign an id
    // itself, and currentTag() returns it for no choice.
    m_group->addButton(segment, tag);
    layout()->addWidget(segment);
}

void SettingsSegmentedPicker::selectTag(int tag)
{
    // An unknown tag leaves the present choice as it is.
    if (QAbstractButton *segment = m_group->button(tag))
        segment->setChecked(true);
}

int SettingsSegmentedPicker::currentTag() const
{
    return m_group->checkedId();
}

QList<SettingsSegment *> SettingsSegmentedPicker::segments() const
{
    QList<SettingsSegment *> segments;
    // The cast holds because addSegment() is the only place that puts buttons into the group.
    for (QAbstractButton *button : m_group->buttons())
        segments.append(static_cast<SettingsSegment *>(button));
    return segments;
}
