#pragma once
// A picked or dropped file waiting for the student to say where it goes. Its identity (one
// destination sheet per pending upload) is the URL.
#include <QString>
#include <QUrl>

struct PendingUpload {
    QUrl url;

    QString id() const { return url.toString(QUrl::FullyEncoded); }
    // The name the destination sheet and the upload show: the last path component.
    QString filename() const { return url.fileName(); }

    friend bool operator==(const PendingUpload&, const PendingUpload&) = default;
};
