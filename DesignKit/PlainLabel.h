#pragma once
// Small label helpers every screen uses. Text from the backend or the student is never markup, so
// a label built here always shows its text literally.
#include <QColor>
#include <QString>

class QFont;
class QLabel;
class QWidget;

namespace DesignKit {

enum class LabelWrap : bool { no = false, yes = true };

// The most characters a label shows; a longer text ends in "…" there (no student reads further
// in a label, and laying out megabytes would hold the window).
inline constexpr qsizetype kLabelTextLimit = 10'000;

// Text from the backend as the kit's labels show it: at most kLabelTextLimit characters, and with
// its direction controls isolated (shownText), so an override cannot disguise it. Text without
// either problem is shown as it is.
QString labelText(const QString& text);

// A plain-text label in `font` showing labelText(text), wrapping onto more lines when `wrap` says so.
QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent, LabelWrap wrap = LabelWrap::no);

// Sets the colour of a label's text, or of a text button's caption.
void setTextColour(QWidget* widget, const QColor& colour);

// `colour` with its opacity scaled by `factor` (0…1).
QColor withAlpha(QColor colour, double factor);

} // namespace DesignKit
