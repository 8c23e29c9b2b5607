/*
 * Captures go through one static pointer: the constructor makes this capture current and installs
 * handle(), and the destructor restores the handler that was there before and sets the pointer to
 * null. Only one capture records at a time, and a second capture takes over from the first.
 */
#pragma once
// Records the log lines written while it lives (and still passes them on to the usual output).
#include <QList>
#include <QString>
#include <QtGlobal>

struct LoggedLine {
    QtMsgType type;
    QString category;
    QString message;
};

class LogCapture {
public:
    LogCapture() {
        current() = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    QList<LoggedLine> linesIn(const QString& category) const {
        QList<LoggedLine> found;
        for (const LoggedLine& l : m_lines)
            if (l.category == category)
                found.append(l);
        return found;
    }
    void clear() { m_lines.clear(); }

private:
    static LogCapture*& current() {
        static LogCapture* c = nullptr;
        return c;
    }
    // A line is recorded and passed to the earlier handler only while some capture is current;
    // once the pointer is null, handle() drops the line. The category arrives as a C string and is
    // stored as Latin-1 text, which is what linesIn() compares against.
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (LogCapture* c = current()) {
            c->m_lines.append({type, QString::fromLatin1(context.category), message});
            if (c->m_previous)
                c->m_previous(type, context, message);
        }
    }
    QtMessageHandler m_previous = nullptr;
    QList<LoggedLine> m_lines;
};
