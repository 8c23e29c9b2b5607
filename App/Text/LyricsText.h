#pragma once
// Study-song lyrics made readable: metadata lines at the top (genre, tempo, …) and everything from
// the takeaway summary on are dropped, separator lines become stanza breaks, and the rest shows as
// headings and sung lines (the latter through the inline markdown rule). Font and colour come from
// the surrounding widget.
#include <QList>
#include <QString>
#include <QWidget>

class QVBoxLayout;

class LyricsText : public QWidget {
    Q_OBJECT
public:
    struct Line {
        enum class Kind { heading, body, blank };
        Kind kind = Kind::blank;
        QString text;

        static Line heading(QString t) { return {Kind::heading, std::move(t)}; }
        static Line body(QString t) { return {Kind::body, std::move(t)}; }
        static Line blank() { return {Kind::blank, {}}; }
        bool operator==(const Line&) const = default;
    };

    explicit LyricsText(const QString& lyrics = {}, QWidget* parent = nullptr);

    QString lyrics() const { return m_lyrics; }
    void setLyrics(const QString& lyrics);

    // Pure; never fails. Never starts or ends with a blank, never holds two blanks in a row.
    static QList<Line> parse(const QString& lyrics);
    // The line with "*" removed, leading non-letters dropped, trimmed.
    static QString labelKey(const QString& line);
    static bool isMetadataLine(const QString& line);

    QList<QWidget*> rows() const { return m_rows; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();

    QString m_lyrics;
    QVBoxLayout* m_layout;
    QList<QWidget*> m_rows;
    bool m_rendering = false;
};
