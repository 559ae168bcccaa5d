#pragma once

#include <QLabel>

// A text of a settings form, as plain characters (a snapshot name comes from the server)
// in the font and grey of its role, kept on the window's appearance:
// - heading: a section's heading, in the headline font, read as a heading by assistive
//   technology;
// - label: a row's label, in the body font and the primary text colour;
// - note: a section's note, in the caption font and the section-note grey;
// - detail: an explanation inside a row, in the caption-2 font and the secondary text
//   colour;
// - error: what is wrong with a row's choice, in the caption font and the danger colour.
// Every role but the heading wraps onto as many lines as it needs.
//
// Main thread only.
class SettingsFormText final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsFormText)

public:
    enum class Role {
        heading,
        label,
        note,
        detail,
        error,
    };

    explicit SettingsFormText(Role role, const QString &text = {}, QWidget *parent = nullptr);
    ~SettingsFormText() override;

    [[nodiscard]] Role role() const { return m_role; }

    // The colour the text is drawn in, in the appearance of the moment.
    [[nodiscard]] QColor textColor() const;

protected:
    bool event(QEvent *event) override;

private:
    void applyEnvironment();

    const Role m_role;
};
