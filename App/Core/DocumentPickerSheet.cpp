#include "App/Core/DocumentPickerSheet.h"

#include <QDir>
#include <QHash>
#include <QMimeDatabase>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

DocumentPickerSheet::DocumentPickerSheet(QWidget* parent, QList<QMimeType> allowedTypes, OnPick onPick)
    : QFileDialog(parent), m_allowedTypes(std::move(allowedTypes)), m_onPick(std::move(onPick)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
    setNameFilters(nameFilters(m_allowedTypes));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    setDirectory(QDir(documents).exists() ? documents : QDir::homePath());
    // Accepted: the chooser's selection, whichever dialog (Qt's own or the desktop's) served it.
    connect(this, &QDialog::accepted, this, [this] { pick(selectedUrls()); });
}

QStringList DocumentPickerSheet::globPatterns(const QMimeType& type) {
    QStringList patterns = type.globPatterns();
    for (const QMimeType& other : QMimeDatabase().allMimeTypes())
        if (other != type && other.inherits(type.name()))
            patterns += other.globPatterns();
    patterns.removeDuplicates();
    return patterns;
}

QStringList DocumentPickerSheet::nameFilters(const QList<QMimeType>& allowedTypes) {
    // Walking every known type for the descendants is slow: each list of types is built once, by
    // whichever thread asks first; the other waits for it. (The mime database may be read from
    // any thread.)
    static QMutex mutex;
    static QHash<QString, QStringList> built;
    const QMutexLocker lock(&mutex);
    QString key;
    for (const QMimeType& type : allowedTypes)
        key += type.name() + u';';
    const auto found = built.constFind(key);
    if (found != built.constEnd())
        return *found;
    QStringList filters = buildNameFilters(allowedTypes);
    built.insert(key, filters);
    return filters;
}

QStringList DocumentPickerSheet::buildNameFilters(const QList<QMimeType>& allowedTypes) {
    QStringList all;
    QStringList readable;
    QStringList perType;
    QSet<QString> seen;
    for (const QMimeType& type : allowedTypes) {
        if (!type.isValid() || seen.contains(type.name()))
            continue;
        seen.insert(type.name());
        const QStringList own = type.globPatterns();
        all += globPatterns(type);
        if (!type.preferredSuffix().isEmpty())
            readable << QStringLiteral("*.") + type.preferredSuffix();
        if (!own.isEmpty())
            perType << QStringLiteral("%1 (%2)").arg(type.comment(), own.join(u' '));
    }
    all.removeDuplicates();
    if (all.isEmpty())
        return {};
    // First the everyday extensions, PDF first and then in alphabetical order; then every pattern
    // the allowed types and their descendants have (README, *.c, *.vcf …), then one per type.
    readable.removeDuplicates();
    std::sort(readable.begin(), readable.end(), [](const QString& a, const QString& b) {
        const bool aPdf = a == QLatin1String("*.pdf"), bPdf = b == QLatin1String("*.pdf");
        return aPdf != bPdf ? aPdf : a < b;
    });
    QStringList filters;
    if (!readable.isEmpty())
        filters << tr("Documents (%1)").arg(readable.join(u' '));
    filters << tr("Supported files (%1)").arg(all.join(u' '));
    return filters + perType;
}

void DocumentPickerSheet::present() {
    open();
}

void DocumentPickerSheet::pick(const QList<QUrl>& urls) {
    if (urls.isEmpty() || !m_onPick)
        return;
    m_onPick(urls.constFirst());
}
