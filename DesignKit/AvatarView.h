#pragma once
// The round avatar of the signed-in user: the picture at `imageURL` when it loads (only http and
// https are fetched), otherwise the initials on a brand-coloured disc, or the person symbol when
// there are no initials. Hidden from assistive technologies; the control around it is labelled.
#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

class QNetworkReply;

namespace DesignKit {

class AvatarView : public QWidget {
    Q_OBJECT
public:
    AvatarView(std::optional<QString> initials, std::optional<QUrl> imageURL, double size,
               QWidget* parent = nullptr);
    ~AvatarView() override;

    const std::optional<QString>& initials() const { return m_initials; }
    const std::optional<QUrl>& imageURL() const { return m_imageURL; }
    double avatarSize() const { return m_size; }
    // True once a picture has arrived and is shown.
    bool hasImage() const { return !m_image.isNull(); }

    QSize sizeHint() const override;

    // Largest picture accepted, in bytes (anything bigger leaves the placeholder).
    static constexpr qint64 kMaxImageBytes = 8 * 1024 * 1024;

Q_SIGNALS:
    // The picture finished loading (true) or failed and the placeholder stays (false).
    void imageLoadFinished(bool loaded);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void load();

    std::optional<QString> m_initials;
    std::optional<QUrl> m_imageURL;
    double m_size;
    QImage m_image;
    QPointer<QNetworkReply> m_reply;
    bool m_requested = false;
};

} // namespace DesignKit
