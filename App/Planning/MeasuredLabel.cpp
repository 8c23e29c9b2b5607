#include "App/Planning/MeasuredLabel.h"

#include <QEvent>

MeasuredLabel::MeasuredLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    QLabel::setText(text);
}

void MeasuredLabel::setShownText(const QString& text) {
    if (text == this->text())
        return;
    m_heights.clear();
    QLabel::setText(text);
}

int MeasuredLabel::heightForWidth(int width) const {
    for (qsizetype i = m_heights.size() - 1; i >= 0; --i)
        if (m_heights.at(i).first == width)
            return m_heights.at(i).second;
    const int height = QLabel::heightForWidth(width);
    if (m_heights.size() == kRemembered)
        m_heights.removeFirst();
    m_heights.append({width, height});
    return height;
}

bool MeasuredLabel::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
    case QEvent::LayoutDirectionChange:
        m_heights.clear();
        break;
    default:
        break;
    }
    return QLabel::event(event);
}
