#pragma once
// The HTML entities a mnemonic guide uses, and their decoding.
#include <QList>
#include <QString>
#include <QStringView>

#include <utility>

namespace MnemonicKit::HTMLEntities {

// The sixteen known entities and their replacements, built once. "&nbsp;" is an ordinary space.
const QList<std::pair<QString, QString>>& table();

// Replaces every known entity, matched exactly and case-sensitively, by its character; "&amp;"
// goes last, so "&amp;lt;" gives "&lt;". Unknown entities ("&eacute;", "&#x27;") stay as written.
QString decode(QStringView text);

} // namespace MnemonicKit::HTMLEntities
