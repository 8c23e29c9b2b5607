#include "App/Shell/OfflineBanner.h"

#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

OfflineBanner::OfflineBanner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("offlineBanner"));
    // Symbol and text are read as one element.
    setAccessibleName(text());
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(8);
    layout->addStretch();
    auto* icon = new QLabel(this);
    icon->setPixmap(DesignKit::Symbols::pixmap(QStringLiteral("wifi.slash"), QSize(16, 16), Qt::white, devicePixelRatioF()));
    icon->setAccessibleName(QString());
    layout->addWidget(icon);
    auto* label = new QLabel(text(), this);
    label->setTextFormat(Qt::PlainText);
    label->setFont(DesignKit::AppFont::textStyle(DesignKit::TextStyle::footnote, QFont::Medium));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
    layout->addWidget(label);
    layout->addStretch();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void OfflineBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x63, 0x63, 0x66)); // the system's secondary grey
}
