#pragma once
// The dimmed backdrop behind a sheet or panel: a child of the window that covers it whole, dims
// what is behind it and takes every click, following the window as it resizes. It lives exactly
// as long as the presentation it belongs to (give that as `owner`).
#include <QPointer>
#include <QWidget>

namespace DesignKit {

class Scrim : public QWidget {
    Q_OBJECT
public:
    // Dims `window` while `owner` lives; shows at once.
    Scrim(QWidget* window, QObject* owner);
    ~Scrim() override;

    // The scrim showing over `window`, or null.
    static Scrim* over(const QWidget* window);
    // The opacity of the black wash: lighter in the light appearance.
    static double opacity(bool dark) { return dark ? 0.5 : 0.28; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> m_window;
};

} // namespace DesignKit
