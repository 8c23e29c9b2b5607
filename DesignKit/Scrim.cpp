/*
 * Keeps a full-window child widget over a window, painting a black wash whose strength follows the
 * appearance, and, when made through hold, keeps a frameless top-level panel centred in the room
 * panelRoom works out. The scrim filters events of the window, the panel and the section pane;
 * their resizes and moves call placePanel, which fits, centres and moves the panel, then repaints
 * the shadow and hairline. Section panes are found by the property markSection sets.
 */
#include "DesignKit/Scrim.h"

#include "DesignKit/Color.h"
#include "DesignKit/NavigationBar.h"
#include "DesignKit/ShadowPainter.h"

#include <QEvent>
#include <QPainter>

namespace DesignKit {

namespace {
constexpr const char* kSectionProperty = "designKitSectionPane";

// A panel floats well above the dimmed window: a wider, darker shadow than a card's.
const ShadowToken& panelShadow() {
    static const ShadowToken token{QColor::fromRgbF(0, 0, 0, 0.45f), 22, 0, 8};
    return token;
}

// Walks up from `over` itself to just below its window and returns the first marked widget;
// failing that, the first visible marked widget among all of `over`'s descendants.
QWidget* sectionPane(const QWidget* over) {
    if (!over)
        return nullptr;
    QWidget* window = over->window();
    for (QWidget* w = const_cast<QWidget*>(over); w && w != window; w = w->parentWidget())
        if (w->property(kSectionProperty).toBool())
            return w;
    // Opened from something that holds the sections (the window, the shell): the section it shows.
    // From anywhere else (the sidebar, a bar of the window) there is none.
    for (QWidget* w : over->findChildren<QWidget*>())
        if (w->property(kSectionProperty).toBool() && w->isVisible())
            return w;
    return nullptr;
}
} // namespace

Scrim::Scrim(QWidget* window, QObject* owner) : QWidget(window), m_window(window) {
    setObjectName(QStringLiteral("scrim"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    // Goes with the presentation, whichever of the two ends first.
    connect(owner, &QObject::destroyed, this, &QObject::deleteLater);
    window->installEventFilter(this);
    setGeometry(window->rect());
    show();
    raise();
}

// QPointer members are null once their widget is gone, so filters come off only widgets that still
// exist.
Scrim::~Scrim() {
    if (m_window)
        m_window->removeEventFilter(this);
    if (m_panel)
        m_panel->removeEventFilter(this);
    if (m_section)
        m_section->removeEventFilter(this);
}

Scrim* Scrim::over(const QWidget* window) {
    if (!window)
        return nullptr;
    for (Scrim* scrim : window->findChildren<Scrim*>(QString(), Qt::FindDirectChildrenOnly))
        if (!scrim->isHidden())
            return scrim;
    return nullptr;
}

Scrim* Scrim::hold(QWidget* panel, QWidget* over) {
    if (!panel || !over)
        return nullptr;
    // The panel is the owner: the scrim is deleted later, once the panel is destroyed.
    auto* scrim = new Scrim(over->window(), panel);
    scrim->m_panel = panel;
    scrim->m_over = over;
    panel->installEventFilter(scrim);
    // The section may still be settling (a shell just built): follow its geometry too.
    if (QWidget* pane = sectionPane(over)) {
        scrim->m_section = pane;
        pane->installEventFilter(scrim);
    }
    scrim->placePanel();
    return scrim;
}

void Scrim::markSection(QWidget* pane) {
    pane->setProperty(kSectionProperty, true);
}

QRect Scrim::panelRoom(const QWidget* over) {
    if (!over)
        return {};
    QWidget* window = over->window();
    QRect room = window->rect();
    if (QWidget* pane = sectionPane(over)) {
        room = QRect(pane->mapTo(window, QPoint(0, 0)), pane->size());
        // Below the section's own bar (its title and toolbar stay readable).
        for (NavigationBar* bar : pane->findChildren<NavigationBar*>()) {
            // Only a visible bar flush with the pane's top counts, and only the first such bar
            // found.
            if (bar->isVisible() && bar->mapTo(window, QPoint(0, 0)).y() == room.top()) {
                room.setTop(room.top() + bar->QWidget::height());
                break;
            }
        }
    }
    // An 800×600 window with no pane gives the rectangle at (24, 24), 752×552.
    return room.marginsRemoved(QMargins(kPanelMargin, kPanelMargin, kPanelMargin, kPanelMargin));
}

void Scrim::placePanel() {
    // m_placing stops re-entry: the resize and move below can come back through eventFilter while
    // this runs.
    if (!m_panel || !m_window || m_placing)
        return;
    m_placing = true;
    const QRect room = panelRoom(m_over ? m_over.data() : m_window.data());
    // Shrinks to the room but never below the minimum size: a 900×700 panel in a 752×552 room
    // becomes 752×552, while a minimum width of 800 gives 800×552, wider than the room.
    const QSize size = m_panel->size().boundedTo(room.size()).expandedTo(m_panel->minimumSize());
    if (size != m_panel->size())
        m_panel->resize(size);
    const QPoint topLeft(room.left() + (room.width() - size.width()) / 2,
                         room.top() + (room.height() - size.height()) / 2);
    // The panel is a top-level window, so it is placed in global coordinates; the room is in the
    // window's.
    m_panel->move(m_window->mapToGlobal(topLeft));
    m_placing = false;
    update();
}

QRect Scrim::panelRect() const {
    if (!m_panel || m_panel->isHidden())
        return {};
    return QRect(mapFromGlobal(m_panel->geometry().topLeft()), m_panel->size());
}

bool Scrim::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window) {
        if (event->type() == QEvent::Resize) {
            setGeometry(m_window->rect());
            raise();
            placePanel();
        } else if (event->type() == QEvent::Move) {
            placePanel();
        }
    } else if (watched == m_section && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        placePanel();
    } else if (watched == m_panel) {
        // Resize and Show can change where the panel belongs; Move and Hide only change where its
        // shadow and hairline go, so they just repaint.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            placePanel();
        else if (event->type() == QEvent::Move || event->type() == QEvent::Hide)
            update();
    }
    return QWidget::eventFilter(watched, event);
}

void Scrim::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor wash(Qt::black);
    wash.setAlphaF(float(opacity(isDark(this))));
    p.fillRect(rect(), wash);
    const QRect panel = panelRect();
    if (panel.isEmpty())
        return;
    paintShadow(p, panel, 0, panelShadow());
    // The panel's edge: a hairline just outside it, reading on the wash in either appearance.
    p.setPen(QPen(isDark(this) ? QColor(255, 255, 255, 46) : QColor(0, 0, 0, 56), 1));
    p.setBrush(Qt::NoBrush);
    // Grown by half a pixel each way so the one-pixel pen covers the pixels just outside the
    // panel.
    p.drawRect(QRectF(panel).adjusted(-0.5, -0.5, 0.5, 0.5));
}

} // namespace DesignKit
