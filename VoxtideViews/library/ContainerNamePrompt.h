#pragma once

#include "library/LibrarySheet.h"

#include <QString>

#include <functional>

class QLineEdit;

// The small prompt that names a new course or notebook: its title, one field with a
// placeholder, "Cancel" and "Create". 320 wide.
//
// The field is the presenter's text: every edit goes to it, and the field starts with the
// text it holds. "Create" (and Return) is enabled while the text trimmed of white space and
// line breaks is not empty; it hands the creation to the presenter, which closes the prompt
// at once and creates without it. Cancel and Escape close it. The field holds the keyboard
// as the prompt opens.
//
// Main thread only.
class ContainerNamePrompt final : public LibrarySheet
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContainerNamePrompt)

public:
    static constexpr int promptWidth = 320;

    struct Texts final
    {
        QString title;
        QString placeholder;
    };
    using TextAction = std::function<void(const QString &text)>;
    using CreateAction = std::function<void()>;

    ContainerNamePrompt(QWidget *window, const Texts &texts, const QString &text, TextAction onTextChanged,
                        CreateAction onCreate, CloseAction onClose);
    ~ContainerNamePrompt() override;

    [[nodiscard]] QLineEdit *nameField() const { return m_nameField; }

protected:
    [[nodiscard]] bool canConfirm() const override;
    void startConfirm() override;
    void showEvent(QShowEvent *event) override;

private:
    TextAction m_onTextChanged;
    CreateAction m_onCreate;
    QLineEdit *m_nameField;
};
