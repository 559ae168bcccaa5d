/*
 * Builds the editing entries for the Edit menu and carries them out on the text widget that has
 * the focus. fieldOf reads a line edit, a rich text edit or a plain text edit into one Field, and
 * canAct judges an edit from that and the clipboard. Both are used twice: in building the entries,
 * to enable them, and in perform, because focus, selection or clipboard may have changed by then.
 * An entry's callback holds the edit but not the widget, so it cannot point at a deleted one.
 */
#include "shell/TextEditingCommands.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <optional>

namespace {

enum class Edit { undo, redo, cut, copy, paste, selectAll };

// What the edits read of a text field, whichever kind it is.
struct Field
{
    // With these defaults canAct refuses every edit.
    bool isReadOnly = true;
    bool hidesText = false; // a password field lets no text out
    bool canUndo = false;
    bool canRedo = false;
    bool hasSelection = false;
    bool isEmpty = true;
};

std::optional<Field> fieldOf(QWidget *widget)
{
    // The casts give null for a null widget as well, so no focus ends in nullopt. Any echo mode
    // other than Normal counts as hiding the text.
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        return Field{line->isReadOnly(), line->echoMode() != QLineEdit::Normal, line->isUndoAvailable(),
                     line->isRedoAvailable(), line->hasSelectedText(), line->text().isEmpty()};
    // Text edits have no echo mode, hence the fixed false, and their undo history belongs to the
    // document.
    if (auto *text = qobject_cast<QTextEdit *>(widget))
        return Field{text->isReadOnly(), false, text->document()->isUndoAvailable(),
                     text->document()->isRedoAvailable(), text->textCursor().hasSelection(),
                     text->document()->isEmpty()};
    if (auto *plain = qobject_cast<QPlainTextEdit *>(widget))
        return Field{plain->isReadOnly(), false, plain->document()->isUndoAvailable(),
                     plain->document()->isRedoAvailable(), plain->textCursor().hasSelection(),
                     plain->document()->isEmpty()};
    return std::nullopt;
}

bool canPaste()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    // Only text counts: with just an image on the clipboard, Paste is off.
    return clipboard && !clipboard->text().isEmpty();
}

// A writable password field with a selection, for example, refuses cut and copy but still allows
// select all, and paste when the clipboard has text.
bool canAct(Edit edit, const Field &field)
{
    switch (edit) {
    case Edit::undo:
        return !field.isReadOnly && field.canUndo;
    case Edit::redo:
        return !field.isReadOnly && field.canRedo;
    case Edit::cut:
        return !field.isReadOnly && !field.hidesText && field.hasSelection;
    case Edit::copy:
        return !field.hidesText && field.hasSelection;
    case Edit::paste:
        return !field.isReadOnly && canPaste();
    case Edit::selectAll:
        return !field.isEmpty;
    }
    return false;
}

// A template, because the three widget classes share no base that declares these slots.
template <typename Editor>
void apply(Editor &editor, Edit edit)
{
    switch (edit) {
    case Edit::undo:
        editor.undo();
        break;
    case Edit::redo:
        editor.redo();
        break;
    case Edit::cut:
        editor.cut();
        break;
    case Edit::copy:
        editor.copy();
        break;
    case Edit::paste:
        editor.paste();
        break;
    case Edit::selectAll:
        editor.selectAll();
        break;
    }
}

// Acts on the field that has the keyboard when the entry is chosen, if it still can.
void perform(Edit edit)
{
    QWidget *focused = QApplication::focusWidget();
    const std::optional<Field> field = fieldOf(focused);
    if (!field || !canAct(edit, *field))
        return;
    // Field does not record the kind of widget, so the casts are repeated to reach the right
    // slots.
    if (auto *line = qobject_cast<QLineEdit *>(focused))
        apply(*line, edit);
    else if (auto *text = qobject_cast<QTextEdit *>(focused))
        apply(*text, edit);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(focused))
        apply(*plain, edit);
}

MenuCommand entry(Edit edit, const char *id, const char *title, QKeySequence::StandardKey keys,
                  const std::optional<Field> &field)
{
    MenuCommand item;
    item.id = QString::fromLatin1(id);
    item.title = QString::fromLatin1(title);
    item.shortcut = QKeySequence(keys);
    // Without a text field the entry is disabled but still listed, so the menu keeps the same
    // count and separators wherever the focus goes.
    item.isEnabled = field && canAct(edit, *field);
    item.perform = [edit] { perform(edit); };
    return item;
}

} // namespace

QList<MenuCommand> TextEditingCommands::commands(QWidget *focused)
{
    const std::optional<Field> field = fieldOf(focused);
    return {
        entry(Edit::undo, "undo", "Undo", QKeySequence::Undo, field),
        entry(Edit::redo, "redo", "Redo", QKeySequence::Redo, field),
        MenuCommand::separator(),
        entry(Edit::cut, "cut", "Cut", QKeySequence::Cut, field),
        entry(Edit::copy, "copy", "Copy", QKeySequence::Copy, field),
        entry(Edit::paste, "paste", "Paste", QKeySequence::Paste, field),
        entry(Edit::selectAll, "select-all", "Select All", QKeySequence::SelectAll, field),
    };
}

void TextEditingCommands::prependToEditMenu(QList<MenuCommandMenu> &menus, QWidget *focused)
{
    for (MenuCommandMenu &menu : menus) {
        // Only the first menu with exactly this title is extended; without one the list stays as
        // it was.
        if (menu.title != u"Edit")
            continue;
        // The editing entries go before the menu's own: two existing items give 7 + 1 + 2 = 10. A
        // second call on the same list would add them again, so it needs a freshly built one.
        QList<MenuCommand> items = commands(focused);
        items.append(MenuCommand::separator());
        items.append(menu.items);
        menu.items = std::move(items);
        return;
    }
}
