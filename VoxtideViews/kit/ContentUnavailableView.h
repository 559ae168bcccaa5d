#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

// The standard "nothing here" content: a large symbol over a title and, when there is one,
// a description, centred in the space it is given. The symbol is tinted secondary, or
// painted by a painter the owner gives (the AI gradient of the live summary).
//
// Main thread only.
class ContentUnavailableView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContentUnavailableView)

public:
    using SymbolPainter = std::function<void(QPainter &painter, const QRectF &rect)>;

    static constexpr int symbolSize = 36;

    explicit ContentUnavailableView(QWidget *parent = nullptr);
    ~ContentUnavailableView() override;

    void setContent(const QString &title, const QString &symbolName,
                    const std::optional<QString> &description = std::nullopt);
    // Paints the symbol instead of the tinted one; none restores the tint.
    void setSymbolPainter(SymbolPainter painter);

    [[nodiscard]] QString title() const;
    [[nodiscard]] std::optional<QString> description() const;
    [[nodiscard]] const QString &symbolName() const { return m_symbolName; }

protected:
    bool event(QEvent *event) override;

private:
    class Symbol;
    void applyEnvironment();

    Symbol *m_symbol;
    QLabel *m_title;
    QLabel *m_description;
    QString m_symbolName;
    SymbolPainter m_symbolPainter;
};
