#include "DesignKit/CopiedText.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTextEdit>

#include <algorithm>

namespace DesignKit {

namespace {

bool isIsolate(QChar c) {
    return c.unicode() >= 0x2066 && c.unicode() <= 0x2069;
}

bool holdsIsolates(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), isIsolate);
}

// Whether what `mode` holds is the app's own. Platforms without a system clipboard (offscreen,
// minimal) keep it inside the app and name no owner: all they hold is the app's.
bool appOwns(const QClipboard* clipboard, QClipboard::Mode mode) {
    switch (mode) {
    case QClipboard::Clipboard:
        if (clipboard->ownsClipboard())
            return true;
        break;
    case QClipboard::Selection:
        if (clipboard->ownsSelection())
            return true;
        break;
    case QClipboard::FindBuffer:
        if (clipboard->ownsFindBuffer())
            return true;
        break;
    }
    static const bool insideTheApp = QGuiApplication::platformName() == u"offscreen" ||
                                     QGuiApplication::platformName() == u"minimal";
    return insideTheApp;
}

// A field the student types in has the focus: what is copied from it is the student's own.
bool copyingFromAField() {
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        return !line->isReadOnly();
    if (auto* edit = qobject_cast<QTextEdit*>(focus))
        return !edit->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        return !plain->isReadOnly();
    return false;
}

class CopiedTextRule : public QObject {
public:
    explicit CopiedTextRule(QClipboard* clipboard) : QObject(clipboard), m_clipboard(clipboard) {
        connect(clipboard, &QClipboard::changed, this, &CopiedTextRule::changed);
    }

private:
    void changed(QClipboard::Mode mode) {
        if (m_replacing || !appOwns(m_clipboard, mode) || copyingFromAField())
            return;
        const QMimeData* copied = m_clipboard->mimeData(mode);
        if (!copied)
            return;
        const QStringList formats = copied->formats();
        QList<std::pair<QString, QByteArray>> texts; // plain, HTML, Markdown: without the marks
        bool marked = false;
        for (const QString& format : formats)
            if (format.startsWith(u"text/")) {
                const QString text = QString::fromUtf8(copied->data(format));
                marked = marked || holdsIsolates(text);
                texts.append({format, withoutIsolates(text).toUtf8()});
            }
        if (!marked)
            return;
        auto* clean = new QMimeData;
        for (const QString& format : formats) {
            // An image and a colour are set again as what they are. A text view's rich document
            // (OpenDocument) would bring the marks back: it stays behind, and a word processor
            // takes the HTML instead.
            if (format.startsWith(u"text/") || format == u"application/x-qt-image" ||
                format == u"application/x-color" || format.startsWith(u"application/vnd.oasis.opendocument"))
                continue;
            clean->setData(format, copied->data(format));
        }
        for (const auto& [format, bytes] : std::as_const(texts))
            clean->setData(format, bytes);
        if (copied->hasImage())
            clean->setImageData(copied->imageData());
        if (copied->hasColor())
            clean->setColorData(copied->colorData());
        const QScopedValueRollback guard(m_replacing, true);
        m_clipboard->setMimeData(clean, mode);
    }

    QClipboard* m_clipboard;
    bool m_replacing = false;
};

} // namespace

QString withoutIsolates(QString text) {
    text.removeIf(isIsolate);
    return text;
}

void installCopiedTextRule() {
    static QPointer<QObject> rule;
    if (rule || !qApp)
        return;
    rule = new CopiedTextRule(QGuiApplication::clipboard());
}

} // namespace DesignKit
