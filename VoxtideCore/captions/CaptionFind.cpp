#include "captions/CaptionFind.h"

#include <QChar>
#include <QHash>

namespace {

constexpr char32_t firstHangulSyllable = 0xAC00;
constexpr char32_t lastHangulSyllable = 0xD7A3;

// CJK ideographs (extension A and the unified block) have no case, no accents and no
// decomposition: Chinese text goes through without a table lookup.
bool isPlainIdeograph(char32_t c)
{
    return c >= 0x3400 && c <= 0x9FFF;
}

// Folded text as it is written: straight into the string's buffer, which grows when a
// decomposition comes out longer than what it replaces.
class FoldedText final
{
public:
    explicit FoldedText(qsizetype capacity)
        : m_text(capacity + 1, Qt::Uninitialized)
        , m_data(reinterpret_cast<char16_t *>(m_text.data()))
    {
    }

    void append(char32_t c)
    {
        if (c < 0x80)
            put(char16_t(c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c));
        else if (isPlainIdeograph(c))
            put(char16_t(c));
        else
            appendOther(c);
    }

    [[nodiscard]] QString take() &&
    {
        m_text.truncate(m_size);
        return std::move(m_text);
    }

private:
    void appendOther(char32_t c)
    {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing)
            return;
        // Only canonical decompositions split a letter from its accents; compatibility
        // forms (ligatures, full-width letters) are different characters to a reader.
        if (QChar::decompositionTag(c) == QChar::Canonical && (c < firstHangulSyllable || c > lastHangulSyllable)) {
            for (const char32_t part : QChar::decomposition(c).toUcs4())
                append(part);
            return;
        }
        c = QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(c)) {
            put(QChar::highSurrogate(c));
            put(QChar::lowSurrogate(c));
        } else {
            put(char16_t(c));
        }
    }

    void put(char16_t c)
    {
        if (m_size == m_text.size()) {
            m_text.resize(m_text.size() * 2);
            m_data = reinterpret_cast<char16_t *>(m_text.data());
        }
        m_data[m_size++] = c;
    }

    QString m_text;
    char16_t *m_data;
    qsizetype m_size = 0;
};

} // namespace

// The folded texts of the rows last searched, by row id, with the texts they were folded
// from: a row is folded again only when its text changed.
class CaptionFind::FoldedRows final
{
public:
    struct Texts
    {
        std::optional<QString> source;
        std::optional<QString> translation;
        QString foldedSource;
        QString foldedTranslation;
        quint64 generation = 0;
    };

    // Starts a search over `rows` rows: rows not reached by it can be let go after it.
    void beginSearch(qsizetype rows)
    {
        ++m_generation;
        if (m_rows.capacity() < rows)
            m_rows.reserve(rows);
    }

    const Texts &texts(const CaptionTimelinePair &pair)
    {
        Texts &texts = m_rows[pair.id];
        texts.generation = m_generation;
        refold(texts.source, texts.foldedSource, pair.source);
        refold(texts.translation, texts.foldedTranslation, pair.translation);
        return texts;
    }

    // Lets go of rows that the search did not reach (those of another page, or rows gone
    // from the transcript), so the store holds no more than the rows being searched.
    void endSearch(qsizetype searchedRows)
    {
        if (m_rows.size() <= searchedRows)
            return;
        m_rows.removeIf([this](const auto &row) { return row.value().generation != m_generation; });
    }

private:
    static void refold(std::optional<QString> &text, QString &folded, const std::optional<TranscriptSegment> &segment)
    {
        if (!segment) {
            text.reset();
            folded.clear();
        } else if (!text || *text != segment->text) {
            text = segment->text;
            folded = CaptionFind::folded(segment->text);
        }
    }

    QHash<QString, Texts> m_rows;
    quint64 m_generation = 0;
};

QString CaptionFind::folded(QStringView text)
{
    FoldedText out(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        out.append(c);
    }
    return std::move(out).take();
}

void CaptionFind::update(const QString &newQuery, std::span<const CaptionTimelinePair> pairs)
{
    const std::optional<QString> remembered = currentMatchID();
    query = newQuery;
    matchIDs.clear();
    currentIndex.reset();

    const QString needle = folded(QStringView(query).trimmed());
    if (needle.isEmpty()) {
        if (pairs.empty())
            m_foldedRows.reset();
        return;
    }
    if (!m_foldedRows)
        m_foldedRows = std::make_shared<FoldedRows>();
    m_foldedRows->beginSearch(qsizetype(pairs.size()));
    for (const CaptionTimelinePair &pair : pairs) {
        // A missing segment is folded to nothing, which contains no query.
        const FoldedRows::Texts &texts = m_foldedRows->texts(pair);
        if (texts.foldedSource.contains(needle) || texts.foldedTranslation.contains(needle)) {
            if (remembered && !currentIndex && pair.id == *remembered)
                currentIndex = qsizetype(matchIDs.size());
            matchIDs.push_back(pair.id);
        }
    }
    m_foldedRows->endSearch(qsizetype(pairs.size()));
    if (!currentIndex && !matchIDs.empty())
        currentIndex = 0;
}

void CaptionFind::selectNextMatch()
{
    const auto n = qsizetype(matchIDs.size());
    if (currentIndex && n > 0)
        currentIndex = (*currentIndex + 1) % n;
}

void CaptionFind::selectPreviousMatch()
{
    const auto n = qsizetype(matchIDs.size());
    if (currentIndex && n > 0)
        currentIndex = (*currentIndex + n - 1) % n;
}

QString CaptionFind::positionLabel() const
{
    if (!currentMatchID())
        return {};
    return QStringLiteral("%1 of %2").arg(*currentIndex + 1).arg(matchIDs.size());
}

std::optional<QString> CaptionFind::currentMatchID() const
{
    if (!currentIndex || *currentIndex < 0 || *currentIndex >= qsizetype(matchIDs.size()))
        return std::nullopt;
    return matchIDs[std::size_t(*currentIndex)];
}
