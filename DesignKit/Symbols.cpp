#include "DesignKit/Symbols.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <cmath>

namespace DesignKit {

namespace {

const QHash<QString, QStringList>& table() {
    static const QHash<QString, QStringList> t = {
        {"exclamationmark.triangle.fill", {"dialog-warning-symbolic", "dialog-warning"}},
        {"exclamationmark.triangle", {"dialog-warning-symbolic", "dialog-warning"}},
        {"exclamationmark.shield.fill", {"security-low-symbolic", "dialog-warning-symbolic"}},
        {"exclamationmark.shield", {"security-low-symbolic", "dialog-warning-symbolic"}},
        {"person.crop.circle.fill", {"avatar-default-symbolic", "avatar-default"}},
        {"person.2.fill", {"system-users-symbolic", "system-users"}},
        {"person.2", {"system-users-symbolic", "system-users"}},
        {"doc.text", {"text-x-generic-symbolic", "x-office-document-symbolic"}},
        {"doc.richtext", {"x-office-document-symbolic", "text-x-generic-symbolic"}},
        {"doc.text.magnifyingglass", {"edit-find-symbolic", "system-search-symbolic"}},
        {"doc.on.doc", {"edit-copy-symbolic", "edit-copy"}},
        {"doc.badge.plus", {"document-new-symbolic", "document-new"}},
        {"note.text", {"accessories-text-editor-symbolic", "text-x-generic-symbolic"}},
        {"books.vertical", {"accessories-dictionary-symbolic", "x-office-address-book-symbolic"}},
        {"book.pages", {"accessories-dictionary-symbolic"}},
        {"book.fill", {"accessories-dictionary-symbolic"}},
        {"character.book.closed", {"accessories-dictionary-symbolic"}},
        {"textformat.abc", {"format-text-plaintext-symbolic", "font-select-symbolic"}},
        {"text.alignleft", {"format-justify-left-symbolic"}},
        {"list.bullet.rectangle", {"view-list-bullet-symbolic", "view-list-symbolic"}},
        {"chevron.right", {"go-next-symbolic", "go-next"}},
        {"chevron.left", {"go-previous-symbolic", "go-previous"}},
        {"chevron.down", {"go-down-symbolic", "pan-down-symbolic"}},
        {"chevron.up.chevron.down", {"pan-down-symbolic", "go-down-symbolic"}},
        {"arrow.clockwise", {"view-refresh-symbolic", "view-refresh"}},
        {"arrow.triangle.2.circlepath", {"emblem-synchronizing-symbolic", "view-refresh-symbolic"}},
        {"arrow.counterclockwise.circle.fill", {"edit-undo-symbolic"}},
        {"arrow.up.right", {"go-jump-symbolic"}},
        {"arrow.down.circle.fill", {"go-down-symbolic"}},
        {"arrow.up.left.and.arrow.down.right", {"view-fullscreen-symbolic"}},
        {"square.and.arrow.up", {"send-to-symbolic", "document-send-symbolic"}},
        {"square.and.arrow.down", {"document-save-symbolic"}},
        {"rectangle.portrait.and.arrow.right", {"system-log-out-symbolic", "application-exit-symbolic"}},
        {"speaker.wave.2", {"audio-volume-medium-symbolic", "audio-speakers-symbolic"}},
        {"speaker.wave.3", {"audio-volume-high-symbolic", "audio-speakers-symbolic"}},
        {"play.fill", {"media-playback-start-symbolic"}},
        {"play.circle.fill", {"media-playback-start-symbolic"}},
        {"play.rectangle.fill", {"camera-video-symbolic", "media-playback-start-symbolic"}},
        {"pause.fill", {"media-playback-pause-symbolic"}},
        {"pause.circle.fill", {"media-playback-pause-symbolic"}},
        {"stop.fill", {"media-playback-stop-symbolic"}},
        {"music.note", {"emblem-music-symbolic", "audio-x-generic-symbolic"}},
        {"music.note.list", {"emblem-music-symbolic", "audio-x-generic-symbolic"}},
        {"music.mic", {"audio-input-microphone-symbolic"}},
        {"waveform.circle.fill", {"audio-x-generic-symbolic"}},
        {"heart.fill", {"emblem-favorite-symbolic", "emote-love-symbolic"}},
        {"star.fill", {"starred-symbolic", "star-new-symbolic"}},
        {"bookmark.fill", {"user-bookmarks-symbolic", "bookmark-new-symbolic"}},
        {"checkmark.circle", {"emblem-ok-symbolic", "object-select-symbolic"}},
        {"checkmark.seal.fill", {"emblem-default-symbolic", "emblem-ok-symbolic"}},
        {"xmark.circle", {"window-close-symbolic", "process-stop-symbolic"}},
        {"xmark.circle.fill", {"edit-clear-symbolic", "window-close-symbolic"}},
        {"magnifyingglass", {"edit-find-symbolic", "system-search-symbolic"}},
        {"plus.circle", {"list-add-symbolic"}},
        {"plus.circle.fill", {"list-add-symbolic"}},
        {"minus.circle.fill", {"list-remove-symbolic"}},
        {"info.circle", {"dialog-information-symbolic", "help-about-symbolic"}},
        {"questionmark.circle", {"help-browser-symbolic", "system-help-symbolic"}},
        {"questionmark.circle.fill", {"help-browser-symbolic", "system-help-symbolic"}},
        {"questionmark.bubble", {"help-faq-symbolic", "system-help-symbolic"}},
        {"text.bubble", {"chat-message-new-symbolic"}},
        {"checkmark.bubble", {"chat-message-new-symbolic"}},
        {"bell.badge", {"preferences-system-notifications-symbolic", "notification-symbolic"}},
        {"calendar.badge.plus", {"appointment-new-symbolic", "x-office-calendar-symbolic"}},
        {"calendar.badge.clock", {"x-office-calendar-symbolic", "appointment-soon-symbolic"}},
        {"timer.circle.fill", {"alarm-symbolic", "preferences-system-time-symbolic"}},
        {"photo.on.rectangle", {"image-x-generic-symbolic", "insert-image-symbolic"}},
        {"photo.on.rectangle.angled", {"image-x-generic-symbolic", "insert-image-symbolic"}},
        {"text.viewfinder", {"scanner-symbolic", "edit-find-symbolic"}},
        {"globe.americas", {"web-browser-symbolic", "network-workgroup-symbolic"}},
        {"wifi.slash", {"network-wireless-offline-symbolic", "network-offline-symbolic"}},
        {"slider.horizontal.3", {"preferences-system-symbolic", "emblem-system-symbolic"}},
        {"line.3.horizontal.decrease.circle", {"view-sort-descending-symbolic"}},
        {"line.3.horizontal.decrease.circle.fill", {"view-sort-descending-symbolic"}},
        {"rectangle.on.rectangle", {"view-dual-symbolic", "edit-copy-symbolic"}},
        {"rectangle.on.rectangle.angled", {"view-dual-symbolic", "edit-copy-symbolic"}},
        {"rectangle.split.2x1", {"view-dual-symbolic"}},
        {"hand.raised", {"action-unavailable-symbolic"}},
        {"trash", {"user-trash-symbolic", "edit-delete-symbolic"}},
        {"tray", {"mail-inbox-symbolic", "folder-symbolic"}},
        {"book", {"accessories-dictionary-symbolic"}},
    };
    return t;
}

// Adwaita (or the desktop's own theme) serves the symbolic names; only pick it when nothing else is set.
void ensureThemeFallback() {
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

QIcon themeIcon(const QString& symbol) {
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

// Hand-drawn shapes on a 24 × 24 grid, for symbols the theme lacks.
void drawFallback(QPainter& p, const QString& symbol, const QRectF& r, const QColor& color) {
    p.save();
    p.translate(r.topLeft());
    p.scale(r.width() / 24.0, r.height() / 24.0);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const bool filled = symbol.endsWith(QLatin1String(".fill"));
    auto outline = [&] {
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
    };
    auto solid = [&] {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
    };

    if (symbol.startsWith(QLatin1String("exclamationmark.triangle"))) {
        QPainterPath tri;
        tri.moveTo(12, 2.5);
        tri.lineTo(22.5, 20.5);
        tri.lineTo(1.5, 20.5);
        tri.closeSubpath();
        if (filled) {
            solid();
            p.drawPath(tri);
            p.setCompositionMode(QPainter::CompositionMode_Clear);
        } else {
            pen.setWidthF(1.8);
            outline();
            p.drawPath(tri);
        }
        p.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 8.5), QPointF(12, 13.5));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 17), 1.3, 1.3);
    } else if (symbol.startsWith(QLatin1String("person"))) {
        if (symbol.contains(QLatin1String("circle"))) {
            solid();
            p.drawEllipse(QRectF(1, 1, 22, 22));
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            p.drawEllipse(QPointF(12, 9.5), 4.2, 4.2);
            QPainterPath body;
            body.moveTo(4.8, 19.2);
            body.cubicTo(6.5, 15.2, 9, 14.6, 12, 14.6);
            body.cubicTo(15, 14.6, 17.5, 15.2, 19.2, 19.2);
            body.cubicTo(15, 22.6, 9, 22.6, 4.8, 19.2);
            p.drawPath(body);
        } else {
            solid();
            p.drawEllipse(QPointF(12, 7.5), 4.5, 4.5);
            p.drawRoundedRect(QRectF(4, 13.5, 16, 8.5), 4, 4);
        }
    } else if (symbol.startsWith(QLatin1String("doc")) || symbol.startsWith(QLatin1String("note"))) {
        pen.setWidthF(1.7);
        outline();
        QPainterPath page;
        page.moveTo(5, 2.5);
        page.lineTo(14.5, 2.5);
        page.lineTo(19, 7);
        page.lineTo(19, 21.5);
        page.lineTo(5, 21.5);
        page.closeSubpath();
        p.drawPath(page);
        p.drawLine(QPointF(8.5, 11), QPointF(15.5, 11));
        p.drawLine(QPointF(8.5, 14.5), QPointF(15.5, 14.5));
        p.drawLine(QPointF(8.5, 18), QPointF(13, 18));
    } else if (symbol.startsWith(QLatin1String("book")) || symbol.contains(QLatin1String(".book"))) {
        pen.setWidthF(1.7);
        outline();
        QPainterPath b;
        b.moveTo(12, 6);
        b.cubicTo(9, 4, 5, 4, 2.5, 5);
        b.lineTo(2.5, 19.5);
        b.cubicTo(5, 18.5, 9, 18.5, 12, 20.5);
        b.cubicTo(15, 18.5, 19, 18.5, 21.5, 19.5);
        b.lineTo(21.5, 5);
        b.cubicTo(19, 4, 15, 4, 12, 6);
        b.lineTo(12, 20.5);
        p.drawPath(b);
    } else if (symbol.startsWith(QLatin1String("chevron.right"))) {
        outline();
        p.drawPolyline(QPolygonF({QPointF(9, 5), QPointF(16, 12), QPointF(9, 19)}));
    } else if (symbol.startsWith(QLatin1String("chevron.left"))) {
        outline();
        p.drawPolyline(QPolygonF({QPointF(15, 5), QPointF(8, 12), QPointF(15, 19)}));
    } else if (symbol.startsWith(QLatin1String("chevron"))) {
        outline();
        p.drawPolyline(QPolygonF({QPointF(5, 9), QPointF(12, 16), QPointF(19, 9)}));
    } else if (symbol.startsWith(QLatin1String("checkmark"))) {
        outline();
        p.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19.5, 6.5)}));
    } else if (symbol.startsWith(QLatin1String("xmark"))) {
        outline();
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
    } else if (symbol.startsWith(QLatin1String("plus"))) {
        outline();
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
    } else if (symbol.startsWith(QLatin1String("heart"))) {
        QPainterPath h;
        h.moveTo(12, 21);
        h.cubicTo(4, 15, 1.5, 11, 2.5, 7.5);
        h.cubicTo(3.5, 3.5, 9, 2.5, 12, 6.5);
        h.cubicTo(15, 2.5, 20.5, 3.5, 21.5, 7.5);
        h.cubicTo(22.5, 11, 20, 15, 12, 21);
        solid();
        p.drawPath(h);
    } else if (symbol.startsWith(QLatin1String("star")) || symbol.startsWith(QLatin1String("sparkles")) ||
               symbol.startsWith(QLatin1String("wand"))) {
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            const double a = -M_PI / 2 + i * M_PI / 5;
            const double rad = i % 2 ? 4.2 : 10;
            star << QPointF(12 + rad * std::cos(a), 12.5 + rad * std::sin(a));
        }
        solid();
        p.drawPolygon(star);
    } else if (symbol.startsWith(QLatin1String("flame"))) {
        QPainterPath f;
        f.moveTo(12, 2);
        f.cubicTo(14, 7, 19, 9, 19, 15);
        f.cubicTo(19, 19, 16, 22, 12, 22);
        f.cubicTo(8, 22, 5, 19, 5, 15);
        f.cubicTo(5, 11, 8, 10, 9, 6.5);
        f.cubicTo(10.5, 9, 11, 10, 11.5, 11);
        f.cubicTo(12.5, 8, 12.5, 5, 12, 2);
        solid();
        p.drawPath(f);
    } else if (symbol.startsWith(QLatin1String("gift"))) {
        solid();
        p.drawRoundedRect(QRectF(3, 8, 18, 5), 1.5, 1.5);
        p.drawRoundedRect(QRectF(4.5, 13.5, 15, 8), 1.5, 1.5);
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.drawRect(QRectF(11, 8, 2, 14));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        outline();
        p.drawEllipse(QRectF(6.5, 3, 5.5, 5));
        p.drawEllipse(QRectF(12, 3, 5.5, 5));
    } else if (symbol.startsWith(QLatin1String("bell"))) {
        QPainterPath b;
        b.moveTo(12, 3);
        b.cubicTo(7.5, 3, 6, 6.5, 6, 10);
        b.lineTo(6, 15);
        b.lineTo(4, 18);
        b.lineTo(20, 18);
        b.lineTo(18, 15);
        b.lineTo(18, 10);
        b.cubicTo(18, 6.5, 16.5, 3, 12, 3);
        solid();
        p.drawPath(b);
        p.drawEllipse(QPointF(12, 20), 2.2, 2.2);
    } else if (symbol.startsWith(QLatin1String("music"))) {
        solid();
        p.drawEllipse(QPointF(7.5, 18), 3.5, 3);
        p.drawEllipse(QPointF(17.5, 16), 3.5, 3);
        outline();
        p.drawLine(QPointF(10.5, 18), QPointF(10.5, 5));
        p.drawLine(QPointF(20.5, 16), QPointF(20.5, 3));
        p.drawLine(QPointF(10.5, 5), QPointF(20.5, 3));
    } else if (symbol.startsWith(QLatin1String("lightbulb"))) {
        solid();
        p.drawEllipse(QPointF(12, 9.5), 6.5, 6.5);
        p.drawRoundedRect(QRectF(9, 14, 6, 4), 1, 1);
        p.drawRoundedRect(QRectF(9.5, 19, 5, 2.5), 1.2, 1.2);
    } else if (symbol.startsWith(QLatin1String("trophy"))) {
        solid();
        p.drawRoundedRect(QRectF(7, 3, 10, 9), 4, 4);
        p.drawRect(QRectF(11, 12, 2, 5));
        p.drawRoundedRect(QRectF(7.5, 17.5, 9, 3.5), 1, 1);
        outline();
        p.drawArc(QRectF(3, 4.5, 6, 6), 90 * 16, 180 * 16);
        p.drawArc(QRectF(15, 4.5, 6, 6), 270 * 16, 180 * 16);
    } else if (symbol.startsWith(QLatin1String("play"))) {
        solid();
        p.drawPolygon(QPolygonF({QPointF(7, 4), QPointF(20, 12), QPointF(7, 20)}));
    } else if (symbol.startsWith(QLatin1String("pause"))) {
        solid();
        p.drawRoundedRect(QRectF(6, 4, 4, 16), 1, 1);
        p.drawRoundedRect(QRectF(14, 4, 4, 16), 1, 1);
    } else if (symbol.startsWith(QLatin1String("stop"))) {
        solid();
        p.drawRoundedRect(QRectF(5, 5, 14, 14), 2, 2);
    } else if (symbol.startsWith(QLatin1String("info")) || symbol.startsWith(QLatin1String("questionmark"))) {
        outline();
        p.drawEllipse(QRectF(2.5, 2.5, 19, 19));
        QFont f;
        f.setPixelSize(13);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(2.5, 2.5, 19, 19), Qt::AlignCenter,
                   symbol.startsWith(QLatin1String("info")) ? QStringLiteral("i") : QStringLiteral("?"));
    } else {
        // Anything else: a soft rounded tile, so the layout keeps its rhythm.
        pen.setWidthF(1.7);
        outline();
        p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 5, 5);
        solid();
        p.drawEllipse(QPointF(12, 12), 2.5, 2.5);
    }
    p.restore();
}

// Renders the symbol (theme icon or drawing) and tints every opaque pixel with `color`.
QPixmap render(const QString& symbol, QSize size, const QColor& color, qreal dpr) {
    const QString key = QStringLiteral("kvsym:%1:%2x%3:%4:%5")
                            .arg(symbol)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(color.rgba(), 0, 16)
                            .arg(dpr);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;

    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QIcon icon = themeIcon(symbol);
        if (!icon.isNull()) {
            icon.paint(&p, QRect(QPoint(0, 0), size));
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(QRect(QPoint(0, 0), size), color);
        } else {
            drawFallback(p, symbol, QRectF(QPointF(0, 0), QSizeF(size)), color);
        }
    }
    QPixmap pm = QPixmap::fromImage(image);
    QPixmapCache::insert(key, pm);
    return pm;
}

} // namespace

QStringList Symbols::themeNames(const QString& symbol) {
    return table().value(symbol);
}

bool Symbols::hasThemeIcon(const QString& symbol) {
    return !themeIcon(symbol).isNull();
}

QPixmap Symbols::pixmap(const QString& symbol, QSize size, const QColor& color, qreal dpr) {
    if (size.isEmpty())
        return {};
    return render(symbol, size, color, dpr);
}

void Symbols::paint(QPainter& painter, const QString& symbol, const QRectF& rect, const QColor& color) {
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize size = rect.size().toSize();
    if (size.isEmpty())
        return;
    painter.drawPixmap(rect.topLeft(), render(symbol, size, color, dpr));
}

QIcon Symbols::icon(const QString& symbol, const QColor& color) {
    QIcon result;
    for (int s : {16, 20, 24, 32, 48}) {
        result.addPixmap(render(symbol, QSize(s, s), color, 1.0));
        result.addPixmap(render(symbol, QSize(s, s), color, 2.0));
    }
    return result;
}

} // namespace DesignKit
