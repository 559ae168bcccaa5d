#pragma once

#include "model/LibraryContainerKind.h"
#include "model/LibraryContainerReference.h"
#include "workspace/WorkbenchErrorSink.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

class WorkbenchLibraryState;

// The inline rename of a course or notebook in one window's sidebar: which container's
// field is open, what it holds, and the commit that every click, key and expansion of the
// sidebar runs first. A commit closes the field and sends the trimmed name when it differs
// from the name the container had; the row meanwhile keeps the name the server holds,
// since the library changes its lists only on the server's answer.
//
// A name the server refuses (or the model refuses before asking, such as one too long)
// opens the field again with the typed text and the model's error, which also goes to the
// banner: the user sees what was not saved and can correct it, instead of a row that
// silently went back to its old name.
//
// Main thread only; the library state must outlive it.
class SidebarRename final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SidebarRename)

public:
    // Renames the container; reports a failure into the sink it is handed.
    using Rename = std::function<QCoro::Task<void>(LibraryContainerReference target, QString name,
                                                   WorkbenchErrorSink errors)>;

    struct Field
    {
        LibraryContainerReference container;
        // The container's name when the field opened; the field's accessible name says it.
        QString formerName;
        QString text;
        // The model's error after a refused name; cleared by the next edit.
        std::optional<QString> error;

        friend bool operator==(const Field &, const Field &) = default;
    };

    SidebarRename(const WorkbenchLibraryState &library, WorkbenchErrorSink banner, Rename rename,
                  QObject *parent = nullptr);
    ~SidebarRename() override;

    [[nodiscard]] const std::optional<Field> &field() const { return m_field; }
    [[nodiscard]] bool isRenaming() const { return m_field.has_value(); }
    // A request is out for this container: its row shows the server's name until the answer.
    [[nodiscard]] bool isSaving(const QString &containerID) const { return m_saving.contains(containerID); }

    // The context menu's "Rename": opens the field with the current name.
    void begin(LibraryContainerReference container, QString name);
    void setText(QString text);
    // Return in the field, or the field losing the focus: closes the field when it is
    // `containerID`'s and sends the new name if there is one. A second commit of the same
    // field (Return, then the focus leaving) finds it closed and sends nothing.
    void commit(const QString &containerID);
    // Before the sidebar navigates, selects or expands: commits the open field, or closes it
    // without a request when its container is no longer listed.
    void commitPending();
    // Escape: closes the field; nothing is sent.
    void cancel();

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] std::optional<QString> listedName(const LibraryContainerReference &container) const;
    void refused(const Field &typed, const QString &error);

    const WorkbenchLibraryState &m_library;
    WorkbenchErrorSink m_banner;
    Rename m_rename;
    std::optional<Field> m_field;
    QSet<QString> m_saving;
};
