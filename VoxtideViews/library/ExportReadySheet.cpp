/*
 * Lays out the outcome of an export from two optional inputs, each of which adds its own widgets,
 * with "Done" below them. Widgets of an absent input stay null, which applyColors() relies on to
 * know what to colour. Closing goes through reject(), which hands over to the owner's close action
 * and does not hide the sheet itself. Colours are set once the widgets exist and again when the
 * view environment changes.
 */
#include "library/ExportReadySheet.h"

#include "kit/AccessibilityAnnouncement.h"
#include "kit/BorderlessButton.h"
#include "kit/LineSymbol.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "kit/WorkbenchButton.h"
#include "style/WorkbenchStyle.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>

#include <algorithm>

namespace {

// QLabel draws plain text in the WindowText role. The rest of the label's palette is kept, and the
// colour is set for the active, inactive and disabled groups alike.
void setTextColor(QLabel &label, const QColor &color)
{
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, color);
    label.setPalette(palette);
}

} // namespace

ExportReadySheet::ExportReadySheet(QWidget &window, std::optional<QUrl> file, std::optional<QString> failure,
                                   ShareAction share, CloseAction onClose)
    : WorkbenchSheet(window, Layout{.margin = margin,
                                    .spacing = spacing,
                                    .alignment = Qt::AlignHCenter,
                                    .minimumWidth = minimumWidth,
                                    .maximumWidth = QWIDGETSIZE_MAX,
                                    .height = std::nullopt})
    , m_file(std::move(file))
    , m_failureText(std::move(failure))
    , m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("exportReadySheet"));
    setMinimumHeight(minimumHeight);
    // The file alone decides the title: with both a file and a failure it reads "Export ready".
    setWindowTitle(m_file ? QStringLiteral("Export ready") : QStringLiteral("Export failed"));
    if (m_file) {
        m_symbol = new LineSymbol;
        QFont symbolFont = font();
        symbolFont.setPointSizeF(28);
        symbolFont.setWeight(QFont::DemiBold);
        m_symbol->setFont(symbolFont);
        m_symbol->setSymbol(QStringLiteral("square.and.arrow.up"), 1.0);
        m_symbol->setAccessibleName(QStringLiteral("Export ready"));
        addContent(m_symbol);

        m_title = new QLabel(QStringLiteral("Export ready"));
        // Plain text here and on the labels below, as QLabel would otherwise guess the format and
        // could read a file name or failure text as markup.
        m_title->setTextFormat(Qt::PlainText);
        m_title->setFont(textStyleFont(TextStyle::headline));
        m_title->setAlignment(Qt::AlignHCenter);
        addContent(m_title);

        const QString path = m_file->toLocalFile();
        m_fileName = new QLabel(QFileInfo(path).fileName());
        m_fileName->setTextFormat(Qt::PlainText);
        m_fileName->setFont(textStyleFont(TextStyle::caption));
        m_fileName->setAlignment(Qt::AlignHCenter);
        addContent(m_fileName);

        m_share = new WorkbenchButton(WorkbenchButton::Style::primary, QStringLiteral("Share file"));
        m_share->setSymbol(QStringLiteral("square.and.arrow.up"));
        m_share->setAccessibleName(QStringLiteral("Share file"));
        m_share->setMinimumWidth(shareMinimumWidth);
        // Captures its own copies of the action and the path, so a click needs nothing from the
        // constructor's arguments.
        connect(m_share, &WorkbenchButton::clicked, this, [share = std::move(share), path] {
            if (share)
                share(path);
        });
        addContent(m_share);
    }
    if (m_failureText) {
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        m_failureSymbol = new LineSymbol;
        m_failureSymbol->setFont(textStyleFont(TextStyle::caption));
        m_failureSymbol->setSymbol(QStringLiteral("exclamationmark.triangle"), 0.9);
        line->addWidget(m_failureSymbol, 0, Qt::AlignTop);
        m_failure = new QLabel(*m_failureText);
        m_failure->setTextFormat(Qt::PlainText);
        m_failure->setFont(textStyleFont(TextStyle::caption));
        m_failure->setAlignment(Qt::AlignHCenter);
        m_failure->setWordWrap(true);
        line->addWidget(m_failure, 1);
        // The column centres each line at its natural width, which for wrapping text is a
        // narrow guess: the failure takes as much of the column as its text needs before it
        // wraps.
        const int available = minimumWidth - 2 * margin - line->spacing() - m_failureSymbol->sizeHint().width();
        // The column offers 300 - 2 * 28 - 6 = 238, less the symbol's width. With a symbol 12 wide
        // that is 226: a text 150 wide asks for 151, the extra pixel keeping it on one line, and
        // one 400 wide asks for 226 and wraps.
        m_failure->setMinimumWidth(
            std::min(m_failure->fontMetrics().horizontalAdvance(*m_failureText) + 1, available));
        addContent(row);
    }
    m_done = new BorderlessButton;
    m_done->setText(QStringLiteral("Done"));
    m_done->setAccessibleName(QStringLiteral("Done"));
    connect(m_done, &BorderlessButton::clicked, this, &ExportReadySheet::reject);
    addContent(m_done);
    // Last, since it colours only the labels that exist by now.
    applyColors();
}

ExportReadySheet::~ExportReadySheet() = default;

void ExportReadySheet::reject()
{
    // The member is cleared before the call, so a second or nested reject() does nothing and the
    // owner hears of the closing once. The local copy keeps the action alive while it runs, even
    // if it destroys the sheet.
    if (const CloseAction close = m_onClose) {
        m_onClose = nullptr;
        close();
    }
}

void ExportReadySheet::showEvent(QShowEvent *event)
{
    WorkbenchSheet::showEvent(event);
    // A sheet can be shown more than once, for instance after being hidden; the flag keeps the
    // failure from being read out again.
    if (m_failureText && !m_announced) {
        m_announced = true;
        announceForAccessibility(this, *m_failureText);
    }
}

bool ExportReadySheet::event(QEvent *event)
{
    if (event->type() == ViewEnvironment::changeEventType())
        applyColors();
    return WorkbenchSheet::event(event);
}

void ExportReadySheet::applyColors()
{
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    // The file name is white or black at 62 % opacity, so it stays quieter than the title on
    // either background.
    if (m_fileName)
        setTextColor(*m_fileName, environment.isDark() ? QColor::fromRgbF(1, 1, 1, 0.62f)
                                                       : QColor::fromRgbF(0, 0, 0, 0.62f));
    // The failure's label and symbol are created together, so checking the label covers both.
    if (m_failure) {
        const QColor danger = environment.color(WorkbenchStyle::danger());
        setTextColor(*m_failure, danger);
        m_failureSymbol->setColor(StyleColor{danger.redF(), danger.greenF(), danger.blueF(), danger.alphaF()});
    }
}
