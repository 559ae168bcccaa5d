/*
 * Turns a language, a level or a session kind into the short fixed texts shown around an outline.
 * A language is narrowed to one of three scripts in the constructor, and the label functions then
 * choose among three ready texts by that script. Both label functions first ask whether the level
 * has a label at all, and return nothing before any wording is chosen. The outline title takes no
 * script. Nothing is kept between calls, so their order is free.
 */
#include "insights/LiveOutlineWording.h"

namespace {

using Script = LiveOutlineWording::Script;

// The three texts share one type, so a swapped pair would compile and show the wrong script; keep
// the order simplified, traditional, English. Each must end in a null character, as a u"" literal
// does, because no length is passed.
QString pick(Script script, const char16_t *simplified, const char16_t *traditional, const char16_t *english)
{
    switch (script) {
    case Script::simplified:
        return QString::fromUtf16(simplified);
    case Script::traditional:
        return QString::fromUtf16(traditional);
    case Script::english:
        return QString::fromUtf16(english);
    }
    // Reached only by a value outside the enumerators. Leaving out a default case lets a compiler
    // warn when a new script has no text here.
    return QString::fromUtf16(english);
}

} // namespace

LiveOutlineWording::LiveOutlineWording(LanguageCode language)
{
    switch (language) {
    case LanguageCode::mandarin:
        script = Script::simplified;
        break;
    case LanguageCode::cantonese:
        script = Script::traditional;
        break;
    default:
        script = Script::english;
        break;
    }
}

QString LiveOutlineWording::joinedText(const std::vector<LiveOutlinePoint> &points) const
{
    // Trimming keeps a text's own outer spaces from adding to the separator: " One. " and "Two."
    // give "One. Two." in English. No points give an empty string.
    QStringList texts;
    texts.reserve(qsizetype(points.size()));
    for (const LiveOutlinePoint &point : points)
        texts.append(point.text.trimmed());
    return texts.join(script == Script::english ? QStringLiteral(" ") : QString());
}

QString LiveOutlineWording::termLabel(const LiveOutlineTerm &term) const
{
    // Both sides are trimmed before the comparison, so outer spaces alone don't count as a
    // different translation. The comparison is case sensitive.
    const QString spoken = term.term.trimmed();
    const QString translation = term.translation.trimmed();
    // Two spellings of one word (a composed "é" and "e" with a combining accent) are
    // the same word, which is not worth repeating in parentheses.
    if (translation.isEmpty()
        || translation.normalized(QString::NormalizationForm_C) == spoken.normalized(QString::NormalizationForm_C))
        return spoken;
    // A term "熵" translated as "entropy" reads "entropy (熵)"; the Chinese scripts use full-width
    // parentheses without a space before them.
    if (script == Script::english)
        return translation + QStringLiteral(" (") + spoken + u')';
    return translation + u'\uFF08' + spoken + u'\uFF09';
}

std::optional<QString> chipLabel(LiveOutlineLevel level, LiveOutlineTagMeaning meaning, LiveOutlineWording wording)
{
    if (!carriesTag(level, meaning))
        return std::nullopt;
    // Importance has one wording whatever the level, so it is settled before the levels are told
    // apart as risks.
    if (meaning == LiveOutlineTagMeaning::importance)
        return pick(wording.script, u"重要", u"重要", u"Important");
    switch (level) {
    case LiveOutlineLevel::high:
        return pick(wording.script, u"高风险", u"高風險", u"High risk");
    case LiveOutlineLevel::medium:
        return pick(wording.script, u"中风险", u"中風險", u"Medium risk");
    case LiveOutlineLevel::low:
        return pick(wording.script, u"低风险", u"低風險", u"Low risk");
    case LiveOutlineLevel::note:
        break;
    }
    return std::nullopt;
}

std::optional<QString> tagLabel(LiveOutlineLevel level, LiveOutlineTagMeaning meaning, LiveOutlineWording wording)
{
    if (!marksCaptions(level, meaning))
        return std::nullopt;
    if (meaning == LiveOutlineTagMeaning::importance)
        return pick(wording.script, u"重要要点", u"重要要點", u"important point");
    // Past the first check, a level other than high is worded as medium. If marksCaptions lets a
    // further risk level through, that level needs its own text here.
    if (level == LiveOutlineLevel::high)
        return pick(wording.script, u"高风险要点", u"高風險要點", u"high risk point");
    return pick(wording.script, u"中风险要点", u"中風險要點", u"medium risk point");
}

QString outlineTitle(LiveOutlineSessionKind kind)
{
    const auto name = [kind] {
        switch (kind) {
        case LiveOutlineSessionKind::lecture:
            return QStringLiteral("Lecture");
        case LiveOutlineSessionKind::meeting:
            return QStringLiteral("Meeting");
        case LiveOutlineSessionKind::medical:
            return QStringLiteral("Medical");
        case LiveOutlineSessionKind::legal:
            return QStringLiteral("Legal");
        case LiveOutlineSessionKind::safety:
            return QStringLiteral("Safety");
        // Leaves the switch to share "General" with a value outside the enumerators.
        case LiveOutlineSessionKind::other:
            break;
        }
        return QStringLiteral("General");
    };
    return QStringLiteral("AI outline \u00B7 ") + name();
}
