/*
 * Lays out a toolbar row over the mind map's outline and relays the press on the canvas button to
 * whoever owns the tab. The tab keeps no mind map of its own: the outline is reached through its
 * accessor, and the copy button holds the function that builds the Markdown. What opening the
 * canvas means is left to the receiver of openCanvasRequested.
 */
#include "insights/InsightMindMapTab.h"

#include "insights/MindMapOutlineView.h"
#include "kit/CopyButton.h"
#include "kit/TextStyle.h"
#include "kit/WorkbenchButton.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

InsightMindMapTab::InsightMindMapTab(std::function<QString()> markdown, QWidget *parent)
    : QWidget(parent)
    , m_copy(new CopyButton(QStringLiteral("Copy the mind map as Markdown"), std::move(markdown)))
    , m_openCanvas(new WorkbenchButton(WorkbenchButton::Style::secondary, QStringLiteral("Open canvas")))
    , m_outline(new MindMapOutlineView)
{
    setObjectName(QStringLiteral("insightMindMapTab"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(0, 0, 0, 0);
    toolbar->setSpacing(8);
    // Added before the buttons, the stretch takes the spare width and so pushes both to the
    // trailing end.
    toolbar->addStretch(1);
    m_copy->setObjectName(QStringLiteral("insightCopyMindMap"));
    toolbar->addWidget(m_copy, 0, Qt::AlignVCenter);
    m_openCanvas->setObjectName(QStringLiteral("insightOpenCanvas"));
    m_openCanvas->setSymbol(QStringLiteral("arrow.up.left.and.arrow.down.right"));
    m_openCanvas->setControlSize(ControlSize::small);
    m_openCanvas->setFont(textStyleFont(TextStyle::caption2, QFont::DemiBold));
    m_openCanvas->setAccessibleName(QStringLiteral("Open canvas"));
    m_openCanvas->setToolTip(QStringLiteral("Open the mind map on a canvas you can pan and zoom"));
    // One signal drives the other directly; the checked flag that clicked carries is dropped, as
    // openCanvasRequested takes no argument.
    connect(m_openCanvas, &QAbstractButton::clicked, this, &InsightMindMapTab::openCanvasRequested);
    toolbar->addWidget(m_openCanvas, 0, Qt::AlignVCenter);
    layout->addLayout(toolbar);
    layout->addWidget(m_outline);
}

InsightMindMapTab::~InsightMindMapTab() = default;
