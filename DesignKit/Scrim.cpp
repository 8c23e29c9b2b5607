#include "DesignKit/Scrim.h"

#include "DesignKit/Color.h"

#include <QEvent>
#include <QPainter>

namespace DesignKit {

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

Scrim::~Scrim() {
    if (m_window)
        m_window->removeEventFilter(this);
}

Scrim* Scrim::over(const QWidget* window) {
    if (!window)
        return nullptr;
    for (Scrim* scrim : window->findChildren<Scrim*>(QString(), Qt::FindDirectChildrenOnly))
        if (!scrim->isHidden())
            return scrim;
    return nullptr;
}

bool Scrim::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Resize) {
        setGeometry(m_window->rect());
        raise();
    }
    return QWidget::eventFilter(watched, event);
}

void Scrim::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor wash(Qt::black);
    wash.setAlphaF(float(opacity(isDark(this))));
    p.fillRect(rect(), wash);
}

} // namespace DesignKit
