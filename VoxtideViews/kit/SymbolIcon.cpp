/*
 * Draws named symbols from SVG files in any colour or brush, keeping two stores between paints.
 * The parsed drawings sit in a table behind a mutex, because read() may fill it from another
 * thread; the tinted images sit in a second table without a lock, which paint() alone fills. A
 * paint looks up the symbol's drawing, parsing it on the spot if need be, then reuses a tinted
 * image of the same colour, size and scale or rasterises and tints a new one. Drawings stay until
 * forgetReadSymbols() drops both stores.
 */
#include "kit/SymbolIcon.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QSvgRenderer>
#include <QThread>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace {

// Symbol name as the views say it → file under shell/icons.
constexpr std::array symbolFiles{
    std::pair{std::u16string_view{u"exclamationmark.octagon.fill"}, std::u16string_view{u"octagon-alert.svg"}},
    std::pair{std::u16string_view{u"exclamationmark.triangle"}, std::u16string_view{u"triangle-alert.svg"}},
    std::pair{std::u16string_view{u"exclamationmark.triangle.fill"}, std::u16string_view{u"triangle-alert.svg"}},
    std::pair{std::u16string_view{u"hourglass"}, std::u16string_view{u"hourglass.svg"}},
    std::pair{std::u16string_view{u"info.circle"}, std::u16string_view{u"info.svg"}},
    std::pair{std::u16string_view{u"mic"}, std::u16string_view{u"mic.svg"}},
    std::pair{std::u16string_view{u"xmark"}, std::u16string_view{u"x.svg"}},
    std::pair{std::u16string_view{u"arrow.clockwise"}, std::u16string_view{u"rotate-cw.svg"}},
    std::pair{std::u16string_view{u"arrow.down"}, std::u16string_view{u"arrow-down.svg"}},
    std::pair{std::u16string_view{u"arrow.down.circle"}, std::u16string_view{u"circle-arrow-down.svg"}},
    std::pair{std::u16string_view{u"checkmark"}, std::u16string_view{u"check.svg"}},
    std::pair{std::u16string_view{u"chevron.down"}, std::u16string_view{u"chevron-down.svg"}},
    std::pair{std::u16string_view{u"chevron.up"}, std::u16string_view{u"chevron-up.svg"}},
    std::pair{std::u16string_view{u"doc.on.doc"}, std::u16string_view{u"copy.svg"}},
    std::pair{std::u16string_view{u"eye"}, std::u16string_view{u"eye.svg"}},
    std::pair{std::u16string_view{u"magnifyingglass"}, std::u16string_view{u"search.svg"}},
    std::pair{std::u16string_view{u"pause.fill"}, std::u16string_view{u"pause.svg"}},
    std::pair{std::u16string_view{u"pip"}, std::u16string_view{u"picture-in-picture-2.svg"}},
    std::pair{std::u16string_view{u"play.fill"}, std::u16string_view{u"play.svg"}},
    std::pair{std::u16string_view{u"record.circle"}, std::u16string_view{u"circle-dot.svg"}},
    std::pair{std::u16string_view{u"rectangle.on.rectangle"}, std::u16string_view{u"app-window.svg"}},
    std::pair{std::u16string_view{u"sidebar.trailing"}, std::u16string_view{u"panel-right.svg"}},
    std::pair{std::u16string_view{u"speaker.wave.2"}, std::u16string_view{u"volume-2.svg"}},
    std::pair{std::u16string_view{u"speaker.slash"}, std::u16string_view{u"volume-off.svg"}},
    std::pair{std::u16string_view{u"square.and.arrow.up"}, std::u16string_view{u"share.svg"}},
    std::pair{std::u16string_view{u"stop.fill"}, std::u16string_view{u"square.svg"}},
    std::pair{std::u16string_view{u"waveform"}, std::u16string_view{u"audio-waveform.svg"}},
    std::pair{std::u16string_view{u"wifi.exclamationmark"}, std::u16string_view{u"wifi-off.svg"}},
    std::pair{std::u16string_view{u"xmark.circle.fill"}, std::u16string_view{u"circle-x.svg"}},
    std::pair{std::u16string_view{u"eye.slash"}, std::u16string_view{u"eye-off.svg"}},
    std::pair{std::u16string_view{u"checkmark.circle.fill"}, std::u16string_view{u"circle-check.svg"}},
    std::pair{std::u16string_view{u"circle"}, std::u16string_view{u"circle.svg"}},
    std::pair{std::u16string_view{u"captions.bubble"}, std::u16string_view{u"captions.svg"}},
    std::pair{std::u16string_view{u"chevron.left"}, std::u16string_view{u"chevron-left.svg"}},
    std::pair{std::u16string_view{u"envelope"}, std::u16string_view{u"mail.svg"}},
    std::pair{std::u16string_view{u"apple.logo"}, std::u16string_view{u"apple.svg"}},
    std::pair{std::u16string_view{u"pin.fill"}, std::u16string_view{u"pin.svg"}},
    std::pair{std::u16string_view{u"pin.slash"}, std::u16string_view{u"pin-off.svg"}},
    std::pair{std::u16string_view{u"bold"}, std::u16string_view{u"bold.svg"}},
    std::pair{std::u16string_view{u"italic"}, std::u16string_view{u"italic.svg"}},
    std::pair{std::u16string_view{u"chevron.left.forwardslash.chevron.right"}, std::u16string_view{u"code-xml.svg"}},
    std::pair{std::u16string_view{u"textformat.size"}, std::u16string_view{u"heading.svg"}},
    std::pair{std::u16string_view{u"list.bullet"}, std::u16string_view{u"list.svg"}},
    std::pair{std::u16string_view{u"checklist"}, std::u16string_view{u"list-checks.svg"}},
    std::pair{std::u16string_view{u"quote.opening"}, std::u16string_view{u"quote.svg"}},
    std::pair{std::u16string_view{u"book.closed"}, std::u16string_view{u"book.svg"}},
    std::pair{std::u16string_view{u"note.text.badge.plus"}, std::u16string_view{u"notebook-pen.svg"}},
    std::pair{std::u16string_view{u"note.text"}, std::u16string_view{u"notepad-text.svg"}},
    std::pair{std::u16string_view{u"link"}, std::u16string_view{u"link.svg"}},
    std::pair{std::u16string_view{u"arrow.triangle.2.circlepath"}, std::u16string_view{u"refresh-cw.svg"}},
    std::pair{std::u16string_view{u"icloud.slash"}, std::u16string_view{u"cloud-off.svg"}},
    // The device and cloud sides of a note conflict, its "keep both" and a note's history.
    std::pair{std::u16string_view{u"iphone"}, std::u16string_view{u"laptop.svg"}},
    std::pair{std::u16string_view{u"icloud"}, std::u16string_view{u"cloud.svg"}},
    std::pair{std::u16string_view{u"plus.square.on.square"}, std::u16string_view{u"copy-plus.svg"}},
    std::pair{std::u16string_view{u"clock.arrow.circlepath"}, std::u16string_view{u"history.svg"}},
    std::pair{std::u16string_view{u"checkmark.circle"}, std::u16string_view{u"circle-check.svg"}},
    std::pair{std::u16string_view{u"sparkles"}, std::u16string_view{u"sparkles.svg"}},
    std::pair{std::u16string_view{u"clock"}, std::u16string_view{u"clock.svg"}},
    std::pair{std::u16string_view{u"folder"}, std::u16string_view{u"folder.svg"}},
    std::pair{std::u16string_view{u"arrow.down.doc"}, std::u16string_view{u"file-down.svg"}},
    std::pair{std::u16string_view{u"trash"}, std::u16string_view{u"trash.svg"}},
    std::pair{std::u16string_view{u"waveform.circle"}, std::u16string_view{u"audio-waveform.svg"}},
    std::pair{std::u16string_view{u"chevron.right"}, std::u16string_view{u"chevron-right.svg"}},
    std::pair{std::u16string_view{u"plus"}, std::u16string_view{u"plus.svg"}},
    std::pair{std::u16string_view{u"bubble.left.and.exclamationmark.bubble.right"},
              std::u16string_view{u"message-square-warning.svg"}},
    std::pair{std::u16string_view{u"minus"}, std::u16string_view{u"minus.svg"}},
    std::pair{std::u16string_view{u"plus.magnifyingglass"}, std::u16string_view{u"zoom-in.svg"}},
    std::pair{std::u16string_view{u"minus.magnifyingglass"}, std::u16string_view{u"zoom-out.svg"}},
    std::pair{std::u16string_view{u"arrow.up.left.and.arrow.down.right"}, std::u16string_view{u"maximize-2.svg"}},
    std::pair{std::u16string_view{u"arrow.up"}, std::u16string_view{u"arrow-up.svg"}},
    std::pair{std::u16string_view{u"questionmark.bubble"}, std::u16string_view{u"message-circle-question-mark.svg"}},
    std::pair{std::u16string_view{u"exclamationmark.arrow.triangle.2.circlepath"}, std::u16string_view{u"triangle-alert.svg"}},
    std::pair{std::u16string_view{u"ellipsis.circle"}, std::u16string_view{u"circle-ellipsis.svg"}},
    std::pair{std::u16string_view{u"person.fill"}, std::u16string_view{u"user-round.svg"}},
    std::pair{std::u16string_view{u"person.crop.circle"}, std::u16string_view{u"circle-user-round.svg"}},
    std::pair{std::u16string_view{u"gearshape"}, std::u16string_view{u"settings.svg"}},
    std::pair{std::u16string_view{u"globe"}, std::u16string_view{u"globe.svg"}},
    std::pair{std::u16string_view{u"keyboard"}, std::u16string_view{u"keyboard.svg"}},
};

// The resource path for a symbol, or nullopt when the table has no such name. Names must match
// exactly, including case and suffix: "eye" and "eye.slash" are separate entries.
std::optional<QString> fileOf(QStringView symbolName)
{
    // A linear scan in which the first match wins, so a second entry with the same name would
    // never be reached. Two names may share a file, as "checkmark.circle" and
    // "checkmark.circle.fill" do.
    for (const auto &[name, file] : symbolFiles) {
        if (symbolName == QStringView(name))
            return QStringLiteral(":/icons/") + QStringView(file).toString();
    }
    return std::nullopt;
}

// The files stroke in "currentColor", which Qt Svg does not resolve; they are drawn in
// black and tinted afterwards.
std::shared_ptr<QSvgRenderer> readDrawing(QStringView symbolName)
{
    // Touches no shared state, so it can run on any thread without the lock. An unknown name, a
    // file that does not open and data that is not valid SVG all give null.
    const std::optional<QString> file = fileOf(symbolName);
    if (!file)
        return nullptr;
    QFile svg(*file);
    if (!svg.open(QIODevice::ReadOnly))
        return nullptr;
    QByteArray data = svg.readAll();
    // Any opaque colour would do here: the tinting in paint() keeps only the coverage of the
    // strokes and replaces their colour.
    data.replace("currentColor", "#000000");
    auto renderer = std::make_shared<QSvgRenderer>(data);
    if (!renderer->isValid())
        return nullptr;
    return renderer;
}

// The drawings read so far, by symbol. A window's first symbols are read on a thread of
// their own while the main thread paints, hence the lock.
struct ReadDrawings
{
    // Guards `renderers` only; the drawings themselves are used after it is released.
    QMutex mutex;
    // Keyed by symbol name, not by file, so two names for one file each hold a drawing of their
    // own. Failed reads are not entered.
    QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
};

ReadDrawings &readDrawings()
{
    // Made on first use; C++ guarantees that this initialisation happens once even if two threads
    // arrive together.
    static ReadDrawings drawings;
    return drawings;
}

// The pointer outlives the lock because the table owns the drawing and no entry is replaced or
// removed singly. It stays good until forgetReadSymbols() clears the table, even when inserts make
// the hash grow, since only the shared pointers move.
QSvgRenderer *knownRenderer(const QString &key)
{
    ReadDrawings &drawings = readDrawings();
    const QMutexLocker lock(&drawings.mutex);
    const auto found = drawings.renderers.constFind(key);
    return found != drawings.renderers.constEnd() ? found->get() : nullptr;
}

// The drawing kept for `key`: `renderer`, unless another thread kept one first, which then
// stays, so that every caller is handed the same one.
QSvgRenderer *keep(const QString &key, std::shared_ptr<QSvgRenderer> renderer)
{
    ReadDrawings &drawings = readDrawings();
    const QMutexLocker lock(&drawings.mutex);
    // Looked up again because rendererOf() lets go of the lock while it parses. If two threads
    // parse "mic" at once, the first to arrive here inserts its drawing; the second finds it,
    // returns it, and its own copy is destroyed with the parameter.
    auto found = drawings.renderers.constFind(key);
    if (found == drawings.renderers.constEnd())
        found = drawings.renderers.insert(key, std::move(renderer));
    return found->get();
}

// The symbol's drawing, read now unless it has been; `owner` is the thread it paints on.
QSvgRenderer *rendererOf(QStringView symbolName, QThread *owner)
{
    // Parsing happens between two short locked steps, knownRenderer() and keep(), so a thread
    // reading one file does not hold up another that needs a drawing already there. A failed read
    // returns null and leaves no trace, so the next call for that name tries again.
    const QString key = symbolName.toString();
    if (QSvgRenderer *known = knownRenderer(key))
        return known;
    std::shared_ptr<QSvgRenderer> renderer = readDrawing(symbolName);
    if (!renderer)
        return nullptr;
    // Its events, were there any, belong where it paints.
    if (owner != QThread::currentThread())
        renderer->moveToThread(owner);
    // Last on purpose: once in the table the drawing is visible to other threads, and
    // moveToThread() has to be called from the thread the object still belongs to.
    return keep(key, std::move(renderer));
}

// What paint() has tinted: a symbol in one colour at one size. Main thread only.
QHash<QString, QImage> &tintedImages()
{
    // Images are shared implicitly, so an entry costs one pixel buffer however often it is drawn.
    static QHash<QString, QImage> tinted;
    return tinted;
}

} // namespace

bool SymbolIcon::exists(QStringView symbolName)
{
    // Consults the table alone and opens no file, so true does not promise that the drawing can be
    // parsed.
    return fileOf(symbolName).has_value();
}

void SymbolIcon::read(QStringView symbolName, QThread *owner)
{
    (void)rendererOf(symbolName, owner);
}

QStringList SymbolIcon::readSymbols()
{
    // The names are copied out under the lock, in the hash's arbitrary order.
    ReadDrawings &drawings = readDrawings();
    const QMutexLocker lock(&drawings.mutex);
    return drawings.renderers.keys();
}

void SymbolIcon::forgetReadSymbols()
{
    // Tinted images go as well, or a later paint could be served from one without needing its
    // pixels from the drawing. Clearing the second table destroys the drawings, so no pointer from
    // rendererOf() may still be in use.
    tintedImages().clear();
    ReadDrawings &drawings = readDrawings();
    const QMutexLocker lock(&drawings.mutex);
    drawings.renderers.clear();
}

void SymbolIcon::paint(QPainter &painter, const QRectF &rect, QStringView symbolName, const QColor &color)
{
    // QBrush(color) is a solid pattern, so this overload always takes the path that keeps its
    // images.
    paint(painter, rect, symbolName, QBrush(color));
}

void SymbolIcon::paint(QPainter &painter, const QRectF &rect, QStringView symbolName, const QBrush &brush)
{
    // The drawing is fetched before the rectangle is checked, so a paint into an empty rectangle
    // still reads the symbol.
    QSvgRenderer *renderer = rendererOf(symbolName, QThread::currentThread());
    if (renderer == nullptr || rect.isEmpty())
        return;
    // Fits the drawing inside `rect` without distortion, then centres it: a square drawing in a
    // rectangle 40 wide and 20 high becomes 20 by 20, starting 10 in from the left.
    const QSizeF size = QSizeF(renderer->defaultSize()).scaled(rect.size(), Qt::KeepAspectRatio);
    const QRectF target(rect.center() - QPointF(size.width() / 2, size.height() / 2), size);

    // The scale of what is finally drawn on, including a redirection (a widget rendered
    // into a high-density image), so the symbol is rasterised at the target's density.
    const QTransform toDevice = painter.deviceTransform();
    // The length of the transformed horizontal unit vector, which holds under rotation too: a
    // quarter turn at double density has m11 = 0 and m12 = 2 and still gives 2. The floor of 1
    // keeps a shrinking painter from lowering the resolution.
    const qreal scale = std::max<qreal>(1.0, std::hypot(toDevice.m11(), toDevice.m12()));
    // Rounded to whole pixels: a 20 by 20 target at scale 2 gives 40 by 40. A target that rounds
    // to 0 on a side yields a null image below, and nothing is drawn.
    const QSize pixels = (target.size() * scale).toSize();
    // A symbol in one colour is drawn the same every time at one size: a view that paints
    // many of them (the mind map's cards) renders each once instead of on every paint.
    QHash<QString, QImage> &tinted = tintedImages();
    // Stays empty for gradients and other patterns, which marks their images as not to be kept.
    QString key;
    if (brush.style() == Qt::SolidPattern) {
        // Colour with alpha, pixel size and scale all have to be in the key. The scale matters
        // because 40 by 40 pixels cover 20 units at scale 2 but 40 units at scale 1. The position
        // is left out, since a solid tint looks the same anywhere.
        key = symbolName.toString() + QChar(u'|') + QString::number(brush.color().rgba64()) + QChar(u'|')
              + QString::number(pixels.width()) + QChar(u'x') + QString::number(pixels.height()) + QChar(u'@')
              + QString::number(scale);
        if (const auto known = tinted.constFind(key); known != tinted.constEnd()) {
            painter.drawImage(target.topLeft(), *known);
            return;
        }
    }
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return;
    // Set before painting, so that both the painter on the image and the final drawImage() work in
    // the target's units rather than in pixels.
    image.setDevicePixelRatio(scale);
    // A new QImage holds uninitialised memory, and the tint below would show wherever leftover
    // alpha was not zero.
    image.fill(Qt::transparent);
    {
        // The inner block ends this painter before the image is drawn and stored.
        QPainter imagePainter(&image);
        imagePainter.setRenderHint(QPainter::Antialiasing);
        renderer->render(&imagePainter, QRectF(QPointF(0, 0), target.size()));
        // SourceIn keeps the fill only in proportion to the alpha already there: the black strokes
        // take the tint, antialiased edges stay partly transparent and the empty background stays
        // empty.
        imagePainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // A gradient spans the symbol's own rectangle wherever it is drawn.
        QBrush tint = brush;
        // The image's origin stands for the target's top left corner, so the brush moves back by
        // that much. With the target at (100, 40), a gradient point at (110, 50) lands at (10, 10)
        // in the image.
        tint.setTransform(QTransform::fromTranslate(-target.left(), -target.top()));
        imagePainter.fillRect(QRectF(QPointF(0, 0), target.size()), tint);
    }
    painter.drawImage(target.topLeft(), image);
    // At 512 entries the whole table is emptied rather than its oldest part, and the symbols still
    // in view are rendered again at their next paint.
    if (!key.isEmpty()) {
        // Bounded: the sizes a zoom passes through come and go.
        if (tinted.size() >= 512)
            tinted.clear();
        tinted.insert(key, image);
    }
}
