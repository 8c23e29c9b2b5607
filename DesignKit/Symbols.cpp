/*
 * Turns a symbol name into a monochrome picture in a caller's colour. It takes the first usable
 * source in this order: a freedesktop theme icon listed in the table, a SymbolDrawings drawing for
 * the name or its nearest dotted prefix, or the generic tile. Every public entry draws through
 * render, which paints the chosen source in black, recolours it with SourceIn, and keeps the
 * result in QPixmapCache under a key of name, size, colour and pixel ratio. source() applies the
 * same order without drawing, and icon() hands out a QIcon whose engine renders its ten pixmaps
 * only on first use, through the same cache.
 */
#include "DesignKit/Symbols.h"

#include "DesignKit/SymbolDrawings.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <cmath>
#include <optional>

namespace DesignKit {

namespace {

// Every symbol the app's screens use, with the icon-theme names that depict it faithfully (most
// specific first). A symbol without theme names, or whose names the desktop's theme lacks, is drawn
// by SymbolDrawings; every symbol here has a drawing, so none falls back to the generic tile.
const QHash<QString, QStringList>& table() {
    // Built once on the first call. A name missing from the table gets an empty list from
    // themeNames, so it goes straight to the drawings.
    static const QHash<QString, QStringList> t = {
        {"exclamationmark.triangle.fill", {"dialog-warning-symbolic"}},
        {"exclamationmark.triangle", {}},
        {"exclamationmark.shield.fill", {"security-low-symbolic"}},
        {"exclamationmark.shield", {}},
        {"person.crop.circle.fill", {"avatar-default-symbolic"}},
        {"person.2.fill", {"system-users-symbolic"}},
        {"person.2", {}},
        {"doc.text", {"text-x-generic-symbolic"}},
        {"doc.richtext", {"x-office-document-symbolic"}},
        {"doc.text.magnifyingglass", {}},
        {"doc.on.doc", {"edit-copy-symbolic"}},
        {"doc.badge.plus", {"document-new-symbolic"}},
        {"note.text", {"accessories-text-editor-symbolic"}},
        {"textformat.abc", {}},
        {"text.alignleft", {"format-justify-left-symbolic"}},
        {"list.bullet.rectangle", {"view-list-bullet-symbolic"}},
        {"checklist", {}},
        {"book", {"accessories-dictionary-symbolic"}},
        {"book.fill", {}},
        {"book.pages", {}},
        {"books.vertical", {}},
        {"character.book.closed", {}},
        {"chevron.right", {"go-next-symbolic"}},
        {"chevron.left", {"go-previous-symbolic"}},
        {"chevron.down", {"pan-down-symbolic"}},
        {"chevron.up.chevron.down", {}},
        {"arrow.clockwise", {"view-refresh-symbolic"}},
        {"arrow.triangle.2.circlepath", {"emblem-synchronizing-symbolic"}},
        {"arrow.counterclockwise.circle.fill", {}},
        {"arrow.up.right", {}},
        {"arrow.down.circle.fill", {}},
        {"arrow.up.left.and.arrow.down.right", {"view-fullscreen-symbolic"}},
        {"arrow.left.arrow.right", {}},
        {"square.and.arrow.up", {}},
        {"square.and.pencil", {"document-edit-symbolic"}},
        {"square.and.arrow.down", {"document-save-symbolic"}},
        {"rectangle.portrait.and.arrow.right", {"system-log-out-symbolic"}},
        {"speaker.wave.2", {"audio-volume-medium-symbolic"}},
        {"speaker.wave.3", {"audio-volume-high-symbolic"}},
        {"play.fill", {"media-playback-start-symbolic"}},
        {"play.circle.fill", {}},
        {"play.rectangle.fill", {}},
        {"pause.fill", {"media-playback-pause-symbolic"}},
        {"pause.circle.fill", {}},
        {"stop.fill", {"media-playback-stop-symbolic"}},
        {"music.note", {}},
        {"music.note.list", {}},
        {"music.mic", {"audio-input-microphone-symbolic"}},
        {"waveform.circle.fill", {}},
        {"headphones", {"audio-headphones-symbolic"}},
        {"tv", {"tv-symbolic"}},
        {"sparkles.tv", {}},
        {"film", {}},
        {"heart", {}},
        {"heart.fill", {"emblem-favorite-symbolic"}},
        {"star.fill", {"starred-symbolic"}},
        {"bookmark.fill", {}},
        {"checkmark", {}},
        {"checkmark.circle", {}},
        {"checkmark.seal.fill", {}},
        {"xmark.circle", {}},
        {"xmark.circle.fill", {"edit-clear-symbolic"}},
        {"plus.circle", {}},
        {"plus.circle.fill", {}},
        {"minus.circle.fill", {}},
        {"info.circle", {"dialog-information-symbolic"}},
        {"questionmark.circle", {}},
        {"questionmark.circle.fill", {}},
        {"questionmark.bubble", {"help-faq-symbolic"}},
        {"text.bubble", {}},
        {"checkmark.bubble", {}},
        {"envelope", {"mail-unread-symbolic"}},
        {"bell", {}},
        {"bell.badge", {}},
        {"calendar", {"x-office-calendar-symbolic"}},
        {"calendar.badge.plus", {}},
        {"calendar.badge.clock", {}},
        {"timer", {}},
        {"timer.circle.fill", {}},
        {"hourglass", {}},
        {"photo.on.rectangle", {"image-x-generic-symbolic"}},
        {"photo.on.rectangle.angled", {}},
        {"text.viewfinder", {}},
        {"magnifyingglass", {"system-search-symbolic"}},
        {"globe", {}},
        {"globe.americas", {}},
        {"wifi.slash", {"network-wireless-offline-symbolic"}},
        {"link", {"insert-link-symbolic"}},
        {"gearshape", {"emblem-system-symbolic"}},
        {"slider.horizontal.3", {}},
        {"line.3.horizontal.decrease.circle", {}},
        {"line.3.horizontal.decrease.circle.fill", {}},
        {"rectangle.on.rectangle", {}},
        {"rectangle.on.rectangle.angled", {}},
        {"rectangle.split.2x1", {"view-dual-symbolic"}},
        {"hand.raised", {}},
        {"trash", {"user-trash-symbolic"}},
        {"tray", {}},
        {"cart", {}},
        {"bag", {}},
        {"sparkles", {}},
        {"wand.and.stars", {}},
        {"lightbulb", {}},
        {"lightbulb.fill", {}},
        {"flame.fill", {}},
        {"gift", {}},
        {"gift.fill", {}},
        {"trophy.fill", {}},
        {"target", {}},
        {"graduationcap", {}},
        {"brain.head.profile", {}},
        {"sportscourt", {}},
        {"paintpalette", {}},
        {"circle", {}},
        {"circle.fill", {}},
        {"largecircle.fill.circle", {}},
        {"circlebadge.fill", {}},
        {"circlebadge.2.fill", {}},
    };
    return t;
}

// Adwaita (or the desktop's own theme) serves the symbolic names; only pick it when nothing else is set.
void ensureThemeFallback() {
    // The lambda runs once, on the first call, so the search paths are scanned only once. A theme
    // name other than empty or hicolor is left alone, and the fallback is set only when some
    // search path holds an Adwaita index.theme.
    static const bool done = [] {
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) {
            for (const QString& dir : QIcon::themeSearchPaths()) {
                if (QFileInfo::exists(dir + QLatin1String("/Adwaita/index.theme"))) {
                    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
                    break;
                }
            }
        }
        return true;
    }();
    Q_UNUSED(done);
}

// Returns the first theme name, in table order, that gives a usable icon, or a null QIcon when
// none does. A non-null icon counts when it lists sizes or, failing that, when a 16×16 pixmap of
// it comes out non-null; a name that fails both is skipped.
QIcon themeIcon(const QString& symbol) {
    // Runs before any fromTheme call so the Adwaita fallback is already in place for the lookup.
    ensureThemeFallback();
    for (const QString& name : Symbols::themeNames(symbol)) {
        QIcon icon = QIcon::fromTheme(name);
        if (!icon.isNull() && !icon.availableSizes().isEmpty())
            return icon;
        if (!icon.isNull() && !icon.pixmap(16, 16).isNull())
            return icon;
    }
    return {};
}

// The drawing that stands for `symbol`: its own, else that of the nearest shorter name
// ("doc.text.anything" → "doc.text"); empty when there is none.
QString drawingFor(const QString& symbol) {
    QString name = symbol;
    // For "doc.text.magnifyingglass.x" this tries that name, then "doc.text.magnifyingglass", and
    // so on, stopping at the first name with a drawing. A dotless name without a drawing ends the
    // loop with an empty result.
    while (!name.isEmpty()) {
        if (SymbolDrawings::has(name))
            return name;
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0)
            break;
        name.truncate(dot);
    }
    return {};
}

// Renders the symbol (theme icon, drawing or generic tile) and tints every opaque pixel with `color`.
QPixmap render(const QString& symbol, QSize size, const QColor& color, qreal dpr) {
    // Every input that changes the pixels is part of the key, with the colour as hex ARGB: 24 px
    // opaque black at ratio 2 gives "kvsym:trash:24x24:ff000000:2". Equal requests therefore share
    // one pixmap, and a cache miss redraws it.
    const QString key = QStringLiteral("kvsym:%1:%2x%3:%4:%5")
                            .arg(symbol)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(color.rgba(), 0, 16)
                            .arg(dpr);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;

    // The image holds size×dpr device pixels, so 24 px at ratio 2 gives 48×48. Setting the ratio
    // lets the painter below work in logical units, which is why area and the icon rect use the
    // unscaled size.
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF area(QPointF(0, 0), QSizeF(size));
        // Same precedence as source(). Everything is painted in black because only its alpha
        // survives the tint.
        const QIcon icon = themeIcon(symbol);
        if (!icon.isNull()) {
            icon.paint(&p, QRect(QPoint(0, 0), size));
        } else if (const QString drawing = drawingFor(symbol); !drawing.isEmpty()) {
            SymbolDrawings::draw(p, drawing, area, Qt::black);
        } else {
            SymbolDrawings::drawGenericTile(p, area, Qt::black);
        }
        // One tint for every source, so overlapping strokes never darken a translucent colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // SourceIn keeps each pixel's coverage and replaces its colour, so the final alpha is the
        // source alpha times the alpha of color.
        p.fillRect(QRect(QPoint(0, 0), size), color);
    }
    // The painter was closed when the scope above ended, so the conversion sees the finished
    // pixels.
    QPixmap pm = QPixmap::fromImage(image);
    QPixmapCache::insert(key, pm);
    return pm;
}

} // namespace

QStringList Symbols::themeNames(const QString& symbol) {
    return table().value(symbol);
}

bool Symbols::hasThemeIcon(const QString& symbol) {
    // Each call does a full theme lookup; this code caches nothing for it.
    return !themeIcon(symbol).isNull();
}

Symbols::Source Symbols::source(const QString& symbol) {
    // Same order render uses, so the reported source matches what actually gets drawn.
    if (hasThemeIcon(symbol))
        return Source::themeIcon;
    return drawingFor(symbol).isEmpty() ? Source::genericTile : Source::drawing;
}

QStringList Symbols::knownSymbols() {
    // QHash keys come in no fixed order; sorting gives callers a stable list.
    QStringList names = table().keys();
    names.sort();
    return names;
}

QPixmap Symbols::pixmap(const QString& symbol, QSize size, const QColor& color, qreal dpr) {
    // A zero or negative width or height yields a null pixmap instead of an empty image.
    if (size.isEmpty())
        return {};
    return render(symbol, size, color, dpr);
}

void Symbols::paint(QPainter& painter, const QString& symbol, const QRectF& rect, const QColor& color) {
    // A painter with no device is treated as ratio 1. The rect's size is rounded to whole pixels
    // (17.6×17.6 becomes 18×18), and an empty size draws nothing. The pixmap carries its ratio, so
    // it lands at its logical size at the rect's top-left.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize size = rect.size().toSize();
    if (size.isEmpty())
        return;
    painter.drawPixmap(rect.topLeft(), render(symbol, size, color, dpr));
}

namespace {

QIcon renderedIcon(const QString& symbol, const QColor& color) {
    QIcon result;
    // Five square sizes, each at ratio 1 and 2, so QIcon can pick per size and screen. Each one
    // goes through render's cache.
    for (int s : {16, 20, 24, 32, 48}) {
        result.addPixmap(render(symbol, QSize(s, s), color, 1.0));
        result.addPixmap(render(symbol, QSize(s, s), color, 2.0));
    }
    return result;
}

// A symbol's icon, drawn when it is first asked for a picture: a screen builds its buttons and
// menus without drawing ten pictures for each, and a menu that never opens draws none.
class SymbolIconEngine : public QIconEngine {
public:
    SymbolIconEngine(QString symbol, QColor color) : m_symbol(std::move(symbol)), m_color(color) {}

    // Each query builds the icon when first needed and forwards to it; pixmap always asks for
    // ratio 1.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, 1.0, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    // The copy takes m_icon along, so cloning an engine that has already rendered does not render
    // again.
    QIconEngine* clone() const override { return new SymbolIconEngine(*this); }
    QString key() const override { return QStringLiteral("kvsymbol"); }
    // Always non-null, so Qt treats the icon as present before anything has been rendered.
    bool isNull() override { return false; }

private:
    // Renders once and returns the stored icon afterwards, so the m_symbol and m_color fixed at
    // construction decide every picture.
    const QIcon& icon() {
        if (!m_icon)
            m_icon = renderedIcon(m_symbol, m_color);
        return *m_icon;
    }

    QString m_symbol;
    QColor m_color;
    // Empty until the first request for a picture.
    std::optional<QIcon> m_icon;
};

} // namespace

QIcon Symbols::icon(const QString& symbol, const QColor& color) {
    // The QIcon takes ownership of the engine it is given.
    return QIcon(new SymbolIconEngine(symbol, color));
}

} // namespace DesignKit
