#pragma once
// A mnemonic guide's own text for the places that show it plainly (a study card's fallback, a
// reward's preview): markup dropped (tags whole, a quoted ">" included; scripts, styles and
// comments with their bodies), one line per block, each heading on a line of its own and marked.
#include <QList>
#include <QString>

struct GuideTextLine {
    // As the guide has it, markup dropped: entities and runs of blanks are the caller's to tidy.
    QString text;
    bool heading = false;
    bool operator==(const GuideTextLine&) const = default;
};

// The lines in order, blank ones included. Text before a heading on the same line (no block end
// between them) is a line of its own, not part of the heading.
QList<GuideTextLine> guideTextLines(const QString& rawHTML);
