#pragma once

#include "kit/WorkbenchSheet.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class BorderlessButton;
class LineSymbol;
class QLabel;
class WorkbenchButton;

// The sheet that follows an export: "Export ready" with the file's name and "Share file", or
// the failure under the warning triangle, or both should the model hold both; "Done" closes
// it, leaving the model's prepared file and failure as they are. A column centred 16 apart,
// 28 around, at least 300 × 210. A failure is read out as the sheet shows it.
//
// Owned by the window's root, shown while its presentation lasts. Main thread only.
class ExportReadySheet final : public WorkbenchSheet
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExportReadySheet)

public:
    static constexpr int margin = 28;
    static constexpr int spacing = 16;
    static constexpr int minimumWidth = 300;
    static constexpr int minimumHeight = 210;
    static constexpr int shareMinimumWidth = 160;

    using ShareAction = std::function<void(const QString &path)>;
    using CloseAction = std::function<void()>;

    ExportReadySheet(QWidget &window, std::optional<QUrl> file, std::optional<QString> failure, ShareAction share,
                     CloseAction onClose);
    ~ExportReadySheet() override;

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *fileNameLabel() const { return m_fileName; }
    [[nodiscard]] WorkbenchButton *shareButton() const { return m_share; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failure; }
    [[nodiscard]] BorderlessButton *doneButton() const { return m_done; }

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void applyColors();

    std::optional<QUrl> m_file;
    std::optional<QString> m_failureText;
    CloseAction m_onClose;
    bool m_announced = false;
    LineSymbol *m_symbol = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_fileName = nullptr;
    WorkbenchButton *m_share = nullptr;
    LineSymbol *m_failureSymbol = nullptr;
    QLabel *m_failure = nullptr;
    BorderlessButton *m_done = nullptr;
};
