/*
 * Shows the model's banner error and hands the account restriction to its sheet. A change in
 * either state area runs refresh(), which reads both values afresh from the model. OK on the sheet
 * only takes the alert out of the model; the change signal that follows brings the sheet up to
 * date.
 */
#include "MainWindow.h"

#include "app/AppSession.h"
#include "auth/views/AccountRestrictionSheet.h"
#include "shell/views/PlainTextLabel.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/views/ViewEnvironment.h"

#include <QVBoxLayout>

MainWindow::MainWindow(AppSession &session, DesktopAppearance &desktop, QWidget *parent)
    : QMainWindow(parent)
    , m_session(session)
    , m_environment(std::make_unique<ViewEnvironment>(desktop))
{
    setWindowTitle(QStringLiteral("Voxtide"));
    auto *content = new QWidget(this);
    content->setMinimumSize(minimumContentSize);
    auto *layout = new QVBoxLayout(content);
    m_banner = new PlainTextLabel(content);
    layout->addWidget(m_banner);
    layout->addStretch();
    setCentralWidget(content);
    m_environment->install(this);
    m_restrictionSheet = new AccountRestrictionSheet(*this, this);
    connect(m_restrictionSheet, &AccountRestrictionSheet::okRequested, this, [this] {
        // The lambda returns nothing, so modify() compares the state with a copy and signals only
        // if taking the alert altered it.
        m_session.model().account().accountRestrictions.modify(
            [](AccountRestrictionState &state) { (void)state.takeAlert(); });
    });
    connect(&m_session.model().banner(), &WorkbenchStateArea::changed, this, &MainWindow::refresh);
    connect(&m_session.model().account(), &WorkbenchStateArea::changed, this, &MainWindow::refresh);
    // The signals tell of later changes only; this picks up an error that is already set.
    refresh();
}

MainWindow::~MainWindow() = default;

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // refresh() skips the sheet while the window is hidden, so an alert raised before then is
    // handed over here.
    refresh();
}

void MainWindow::refresh()
{
    const std::optional<QString> &error = m_session.model().banner().bannerError.get();
    m_banner->setVisible(error.has_value());
    m_banner->setText(error.value_or(QString()));
    // ScreenReport recognises the banner by this prefix, so the text must match the one there.
    m_banner->setAccessibleName(error ? QStringLiteral("Error: ") + *error : QString());
    if (isVisible())
        m_restrictionSheet->setRestriction(m_session.model().account().accountRestrictions.get().alert());
}
