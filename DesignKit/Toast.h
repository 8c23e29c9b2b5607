#pragma once
// A short message floating at the bottom of a widget for a moment, then fading away.
//
//     DesignKit::Toast::showMessage(this, tr("Saved to your library"), QStringLiteral("checkmark.circle"));
//
// The text is announced for accessibility. A newer toast on the same widget replaces the one
// showing. A toast never takes focus and lets clicks through; its text is plain text. It goes
// when its duration is over or when its widget goes; fading uses Motion::quick (none with
// reduced motion).
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>

class QTimer;
class QVariantAnimation;

namespace DesignKit {

class Toast : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultDuration{2500};

    // Shows `text` (with an optional symbol) at the bottom of `host`; returns the toast.
    static Toast* showMessage(QWidget* host, const QString& text, const QString& symbol = {},
                              std::chrono::milliseconds duration = defaultDuration);
    // The toast showing on `host`, or null.
    static Toast* current(const QWidget* host);

    QString text() const { return m_text; }
    QString symbol() const { return m_symbol; }

    // Ends the toast now (it fades out, then is deleted).
    void dismiss();

Q_SIGNALS:
    void finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Toast(QWidget* host, const QString& text, const QString& symbol);
    void place();
    void fade(double to, std::function<void()> then = {});
    QSize contentSize() const;

    QPointer<QWidget> m_host;
    QString m_text;
    QString m_symbol;
    QTimer* m_timer = nullptr;
    QPointer<QVariantAnimation> m_fade;
    double m_opacity = 1;
    bool m_ending = false;
};

} // namespace DesignKit
