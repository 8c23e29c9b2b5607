/*
 * A round avatar is painted inside a circular clip: a downloaded image scaled to fill, else the
 * initials on a brand disc, else the person symbol. The download starts the first time the widget
 * is shown, goes through one shared network manager and is tried at most once per widget. Replies
 * are aborted past kMaxImageBytes, their final URL is checked again and they are decoded under a
 * pixel-memory limit. imageLoadFinished reports whether a picture was taken.
 */
#include "DesignKit/AvatarView.h"

#include "DesignKit/Accessibility.h"
#include "DesignKit/Color.h"
#include "DesignKit/ExternalLinks.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace DesignKit {

namespace {
QNetworkAccessManager* sharedManager() {
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        // Parented to the application and held by a QPointer, so it is rebuilt if destroyed.
        // Redirects may not drop from https to http, and a transfer that stalls for 30 s is
        // aborted.
        manager = new QNetworkAccessManager(qApp);
        manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        manager->setTransferTimeout(30000);
    }
    return manager;
}
} // namespace

AvatarView::AvatarView(std::optional<QString> initials, std::optional<QUrl> imageURL, double size,
                       QWidget* parent)
    : QWidget(parent), m_initials(std::move(initials)), m_imageURL(std::move(imageURL)), m_size(size) {
    // Rounded to whole pixels, e.g. 36.6 gives 37; painting still uses the unrounded size.
    const int s = int(std::lround(size));
    setFixedSize(s, s);
    Accessibility::hide(this);
}

AvatarView::~AvatarView() {
    if (m_reply)
        m_reply->abort();
}

QSize AvatarView::sizeHint() const {
    return QSize(int(std::lround(m_size)), int(std::lround(m_size)));
}

void AvatarView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    load();
}

void AvatarView::load() {
    if (m_requested || !m_imageURL)
        return;
    // Set before any outcome, so a failed or finished load is not retried, even when the widget is
    // shown again.
    m_requested = true;
    // Only web addresses are fetched; anything else (file:, data:, relative) keeps the placeholder.
    if (!ExternalLinks::isOpenable(*m_imageURL)) {
        // Queued so the failure arrives after showEvent returns, as a network result would.
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT imageLoadFinished(false); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(*m_imageURL);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = sharedManager()->get(request);
    m_reply = reply;
    // Once more than the limit has arrived the reply is aborted, and the finished handler below
    // then reports failure.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > kMaxImageBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        const QUrl finalUrl = reply->url();
        bool ok = false;
        if (reply->error() == QNetworkReply::NoError && ExternalLinks::isOpenable(finalUrl)) {
            // Reading one byte past the limit tells an oversized body from one exactly at the
            // limit.
            const QByteArray data = reply->read(kMaxImageBytes + 1);
            if (data.size() <= kMaxImageBytes) {
                QBuffer buffer;
                buffer.setData(data);
                QImageReader reader(&buffer);
                reader.setAllocationLimit(64); // megabytes of decoded pixels
                QImage image = reader.read();
                if (!image.isNull()) {
                    m_image = std::move(image);
                    ok = true;
                    update();
                }
            }
        }
        Q_EMIT imageLoadFinished(ok);
    });
}

void AvatarView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r(0, 0, m_size, m_size);
    QPainterPath circle;
    circle.addEllipse(r);
    p.setClipPath(circle);
    const QColor brand = Color::brandPrimary(this);

    if (!m_image.isNull()) {
        // Scaled to fill, centred.
        const QSizeF img = m_image.size();
        // Cover scaling: an 80×40 image in a 40 px avatar gets scale max(0.5, 1) = 1 and is drawn
        // 80×40 from x = −20, its sides cut off by the circle.
        const double scale = std::max(r.width() / img.width(), r.height() / img.height());
        const QSizeF drawn = img * scale;
        p.drawImage(QRectF(r.center().x() - drawn.width() / 2, r.center().y() - drawn.height() / 2,
                           drawn.width(), drawn.height()),
                    m_image);
        return;
    }
    if (!m_initials || m_initials->isEmpty()) {
        Symbols::paint(p, QStringLiteral("person.crop.circle.fill"), r, brand);
        return;
    }
    p.fillPath(circle, brand);
    QFont font = AppFont::captionBold();
    p.setPen(Qt::white);
    // One line; shrink to half size at most, then cut at the end.
    const double available = m_size * 0.84;
    QFontMetricsF fm(font);
    const double width = fm.horizontalAdvance(*m_initials);
    if (width > available) {
        // Initials get 84% of the size. E.g. 50 px of text in a 40 px avatar has 33.6 available,
        // so the factor is 0.672. The font shrinks by that factor, never below half, and
        // elidedText cuts whatever still overflows.
        const double factor = std::max(0.5, available / width);
        font.setPointSizeF(std::max(1.0, font.pointSizeF() * factor));
        fm = QFontMetricsF(font);
    }
    p.setFont(font);
    const QString text = fm.elidedText(*m_initials, Qt::ElideRight, available);
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
}

} // namespace DesignKit
