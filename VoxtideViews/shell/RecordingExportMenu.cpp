/*
 * Fills a menu with the export and copy entries of one recording and connects them to the window's
 * model. The handlers run after this function has returned, so they hold their own copy of the
 * recording and a guarded pointer to the window. Exports to a format and text copies are tasks
 * that finish later; the original audio is prepared by a plain call and its outcome is presented
 * straight after.
 */
#include "shell/RecordingExportMenu.h"

#include "insights/RecordingExport.h"
#include "kit/MenuSymbolIcon.h"
#include "recordingsmodel/RecordingsModel.h"
#include "shell/WorkbenchWindow.h"
#include "workbench/WorkbenchModel.h"

#include <QCoroTask>
#include <QMenu>
#include <QPointer>

void fillRecordingExportMenu(QMenu &menu, WorkbenchWindow &window, const Recording &recording)
{
    menu.clear();
    QPointer<WorkbenchWindow> host(&window);
    // In the text colour of the menu as it opens, which its host gave it for the appearance.
    const QColor iconColor = menu.palette().color(QPalette::Active, QPalette::Text);
    // The helper itself captures by reference, which holds because it is called only within this
    // function. The handler inside it outlives the call and therefore captures by value.
    const auto exportEntry = [&](const QString &title, RecordingExportFormat format) {
        QObject::connect(menu.addAction(menuSymbolIcon(QStringLiteral("arrow.down.doc"), iconColor), title),
                         &QAction::triggered, &window, [host, recording, format] {
            if (!host)
                return;
            // The window may go away while the export runs, so the continuation tests the pointer
            // again before it presents anything.
            QCoro::connect(host->model().recordings().exportRecording(recording, format), host.data(), [host] {
                if (host)
                    host->presentExportOutcome();
            });
        });
    };
    exportEntry(QStringLiteral("Markdown"), RecordingExportFormat::markdown);
    exportEntry(QStringLiteral("HTML"), RecordingExportFormat::html);
    exportEntry(QStringLiteral("PDF"), RecordingExportFormat::pdf);
    exportEntry(QStringLiteral("JSON"), RecordingExportFormat::json);
    menu.addSeparator();
    QObject::connect(menu.addAction(menuSymbolIcon(QStringLiteral("square.and.arrow.up"), iconColor),
                                    QStringLiteral("Original audio")),
                     &QAction::triggered, &window,
                     [host, recording] {
                         if (!host)
                             return;
                         // This order matters: the outcome can be presented only once the audio
                         // has been prepared.
                         host->model().recordings().prepareOriginalAudioExport(recording);
                         host->presentExportOutcome();
                     });
    menu.addSeparator();
    const auto copyEntry = [&](const QString &title, bool asMarkdown) {
        QObject::connect(menu.addAction(menuSymbolIcon(QStringLiteral("doc.on.doc"), iconColor), title),
                         &QAction::triggered, &window, [host, recording, asMarkdown] {
            // Nothing is left to do here when the copy ends, hence the empty continuation.
            if (host)
                QCoro::connect(host->model().recordings().copyRecordingText(recording, asMarkdown), host.data(),
                               [] {});
        });
    };
    copyEntry(QStringLiteral("Copy transcript"), false);
    copyEntry(QStringLiteral("Copy as Markdown"), true);
}
