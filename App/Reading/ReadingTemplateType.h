#pragma once
// The style a reading guide is written in, under the reading-guide screen's name: the network
// layer's ReadingGuideStyle (same cases, raw values and titles), plus the lower-case title that
// two of the screen's sentences use ("Building your quick review guide…").
#include "NetworkKit/ReadingGuideRecords.h"

#include <QList>
#include <QString>

#include <optional>

using ReadingTemplateType = NetworkKit::ReadingGuideStyle;

namespace ReadingTemplateTypes {

// All five, in the order of the style menu.
QList<ReadingTemplateType> allCases();
QString rawValue(ReadingTemplateType type);       // "comprehensive", "quick_review", …
QString title(ReadingTemplateType type);          // "Comprehensive", "Quick review", …
QString lowercaseTitle(ReadingTemplateType type); // "comprehensive", "quick review", …
// Exactly the five raw values (case-sensitive); anything else gives none.
std::optional<ReadingTemplateType> fromRawValue(const QString& raw);

} // namespace ReadingTemplateTypes
