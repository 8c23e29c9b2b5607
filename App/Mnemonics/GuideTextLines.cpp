#include "App/Mnemonics/GuideTextLines.h"

#include "MnemonicKit/MnemonicHTMLParser.h"

#include <QRegularExpression>
#include <QStringView>

QList<GuideTextLine> guideTextLines(const QString& rawHTML) {
    // A private-use mark put in front of each heading's opening tag survives the markup's removal
    // only where that tag was real markup: inside a comment, a script or another tag's attribute
    // it goes with what holds it.
    constexpr QChar kHeadingMark(0xE000);
    static const QRegularExpression headingTag(QStringLiteral(R"(<h[1-6](?=[\s>/]))"),
                                               QRegularExpression::CaseInsensitiveOption);
    QString source = rawHTML;
    source.remove(kHeadingMark);
    QString marked;
    marked.reserve(source.size() + 8);
    qsizetype from = 0;
    for (auto it = headingTag.globalMatch(source); it.hasNext();) {
        const qsizetype at = it.next().capturedStart();
        marked.append(QStringView(source).mid(from, at - from)).append(kHeadingMark);
        from = at;
    }
    marked.append(QStringView(source).mid(from));
    QList<GuideTextLine> lines;
    for (const QString& line : MnemonicKit::MnemonicHTMLParser::withoutMarkup(marked, true).split(u'\n')) {
        const qsizetype mark = line.indexOf(kHeadingMark);
        if (mark < 0) {
            lines.append({line, false});
            continue;
        }
        lines.append({line.left(mark), false});
        QString heading = line.mid(mark);
        heading.remove(kHeadingMark);
        lines.append({heading, true});
    }
    return lines;
}
