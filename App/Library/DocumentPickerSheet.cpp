/*
 * A modal open-file dialog that offers only the given MIME types and hands the URL of the chosen
 * file to a callback. The constructor builds the name filters once from the types and starts in
 * the documents folder, or in the home folder when that folder doesn't exist. The dialog's
 * acceptance goes through pick, and the dialog deletes itself when closed.
 */
#include "App/Library/DocumentPickerSheet.h"

#include <QDir>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>

DocumentPickerSheet::DocumentPickerSheet(QWidget* parent, QList<QMimeType> allowedTypes, OnPick onPick)
    : QFileDialog(parent), m_allowedTypes(std::move(allowedTypes)), m_onPick(std::move(onPick)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
    setNameFilters(nameFilters(m_allowedTypes));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // writableLocation can name a folder that was never made; only one that exists is used as the
    // start.
    setDirectory(QDir(documents).exists() ? documents : QDir::homePath());
    // Accepted: the chooser's selection, whichever dialog (Qt's own or the desktop's) served it.
    connect(this, &QDialog::accepted, this, [this] { pick(selectedUrls()); });
}

QStringList DocumentPickerSheet::globPatterns(const QMimeType& type) {
    QStringList patterns = type.globPatterns();
    // Subtypes count too: for text/plain, every type the database lists as inheriting from it adds
    // its own patterns to the combined filter.
    for (const QMimeType& other : QMimeDatabase().allMimeTypes())
        if (other != type && other.inherits(type.name()))
            patterns += other.globPatterns();
    patterns.removeDuplicates();
    return patterns;
}

QStringList DocumentPickerSheet::nameFilters(const QList<QMimeType>& allowedTypes) {
    QStringList all;
    QStringList perType;
    QSet<QString> seen;
    for (const QMimeType& type : allowedTypes) {
        if (!type.isValid() || seen.contains(type.name()))
            continue;
        seen.insert(type.name());
        const QStringList own = type.globPatterns();
        all += globPatterns(type);
        if (!own.isEmpty())
            perType << QStringLiteral("%1 (%2)").arg(type.comment(), own.join(u' '));
    }
    all.removeDuplicates();
    if (all.isEmpty())
        return {};
    // The combined filter comes first, so it is the one selected. The entries per type list only
    // each type's own patterns, and a type without patterns appears only in the combined one. With
    // no valid type there are no filters at all.
    return QStringList{tr("Supported files (%1)").arg(all.join(u' '))} + perType;
}

void DocumentPickerSheet::present() {
    open();
}

void DocumentPickerSheet::pick(const QList<QUrl>& urls) {
    // An empty selection or a missing callback reports nothing; otherwise only the first selected
    // file counts.
    if (urls.isEmpty() || !m_onPick)
        return;
    m_onPick(urls.constFirst());
}
