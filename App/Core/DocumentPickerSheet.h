#pragma once
// The single-file picker over the desktop's file chooser: it offers files of `allowedTypes` (a
// type also admits every type that inherits it, so text/plain offers Markdown and CSV), picks one
// file and hands the first picked URL to `onPick`. Cancelling calls nothing.
//
//     auto* picker = new DocumentPickerSheet(this, DocumentsView::supportedUploadTypes(),
//                                            [this](const QUrl& url) { setPendingUpload(url); });
//     picker->present();
//
// The sheet is window-modal over its parent's window and deletes itself once it closes.
#include <QFileDialog>
#include <QList>
#include <QMimeType>
#include <QUrl>

#include <functional>

class DocumentPickerSheet : public QFileDialog {
    Q_OBJECT
public:
    using OnPick = std::function<void(const QUrl&)>;

    DocumentPickerSheet(QWidget* parent, QList<QMimeType> allowedTypes, OnPick onPick);

    const QList<QMimeType>& allowedTypes() const { return m_allowedTypes; }
    // The name filters offered: the allowed types' everyday extensions ("Documents (*.pdf *.doc …)"),
    // then every pattern of the allowed types and their descendants in one filter, then one per
    // type. Built once for each list of types, on whichever thread asks first (a chooser opened
    // while another thread builds them waits for that build).
    static QStringList nameFilters(const QList<QMimeType>& allowedTypes);
    // The file-name patterns of `type` and of every known type that inherits it.
    static QStringList globPatterns(const QMimeType& type);

    void present();
    // What the chooser hands back: nothing for an empty list, otherwise `onPick` with the first URL.
    void pick(const QList<QUrl>& urls);

private:
    static QStringList buildNameFilters(const QList<QMimeType>& allowedTypes);

    QList<QMimeType> m_allowedTypes;
    OnPick m_onPick;
};
