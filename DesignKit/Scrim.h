#pragma once
// The dimmed backdrop behind a sheet or panel: a child of the window that covers it whole, dims
// what is behind it and takes every click, following the window as it resizes. It lives exactly
// as long as the presentation it belongs to (give that as `owner`).
//
// A panel held by the scrim (a frameless, window-modal dialog: a sheet, the Share panel) sits
// centred over the section it was opened from (the content pane beside the sidebar, below the
// section's own bar), inside it with a margin, and follows the window as it moves or resizes; the
// scrim paints the panel's hairline edge and drop shadow on its wash.
#include <QPointer>
#include <QRect>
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

    // Dims the window of `over` while `panel` lives and holds `panel` over the section that holds
    // `over` (see above). `panel` is a top-level window without a frame.
    static Scrim* hold(QWidget* panel, QWidget* over);
    QWidget* panel() const { return m_panel.data(); }

    // Marks `pane` as a section pane: panels opened from inside it (or from its window, while it
    // shows) centre over it.
    static void markSection(QWidget* pane);
    // Where a panel opened from `over` may sit, in the coordinates of `over`'s window: the section
    // pane holding it (or the window), below the pane's top bar, less a margin.
    static QRect panelRoom(const QWidget* over);
    // The room a panel keeps from the section's edges.
    static constexpr int kPanelMargin = 24;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void placePanel();
    QRect panelRect() const; // the panel in the scrim's coordinates

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_panel;
    QPointer<QWidget> m_over;
    QPointer<QWidget> m_section; // the section pane the panel centres over, if any
    bool m_placing = false;
};

} // namespace DesignKit
