#pragma once
// "Import syllabus": the sheet in which the student picks up to ten photos of a syllabus. The
// photos are decoded and read on this computer; the sheet reports the text and the number of
// photos that could be read, then closes itself.
//
//     auto* sheet = new SyllabusImagePickerSheet(this, [this](SyllabusImagePickerSheet::Outcome o) {
//         handlePhotoOutcome(std::move(o));
//     });
//     sheet->present();
//
// "Choose photos" opens a multi-select file chooser for every image format Qt can read. While the
// photos are read, Cancel is disabled and the sheet refuses to close. Cancel, Escape or closing the
// window before that reports `Cancelled`. The sheet does not judge how much text was found.
#include "DesignKit/Sheet.h"

#include <QCoroTask>
#include <QFileDialog>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <variant>

class QLabel;
class QStackedWidget;

class SyllabusImagePickerSheet : public DesignKit::Sheet {
    Q_OBJECT
public:
    struct Recognized {
        QString text;
        int pageCount = 0; // photos that gave a picture
    };
    struct Failed {
        QString message;
    };
    struct Cancelled {};
    using Outcome = std::variant<Recognized, Failed, Cancelled>;
    using OnComplete = std::function<void(Outcome)>;

    static constexpr int maxPhotos = 10;

    SyllabusImagePickerSheet(QWidget* over, OnComplete onComplete);

    bool isRecognizing() const { return m_isRecognizing; }
    QPushButton* chooseButton() const { return m_choose; }
    // The open file chooser, if any.
    QFileDialog* photoDialog() const { return m_dialog.data(); }

    // Opens the file chooser.
    void choosePhotos();
    // The picked photos: an empty list starts nothing; otherwise the first maxPhotos are read.
    void setSelection(const QList<QUrl>& photos);

    // The chooser's filters: every readable image format in one, then "All files".
    static QStringList imageNameFilters();
    // Decodes the first `limit` photos that are local files; unreadable ones are left out.
    static QList<QImage> loadPhotos(const QList<QUrl>& photos, int limit = maxPhotos);

    static QString unreadablePhotosText();

private:
    void report(Outcome outcome);
    void setRecognizing(bool recognizing);
    static QCoro::Task<> recognizeSelection(QPointer<SyllabusImagePickerSheet> sheet, QList<QUrl> photos);

    OnComplete m_onComplete;
    bool m_reported = false;
    bool m_isRecognizing = false;
    QStackedWidget* m_actions = nullptr;
    QWidget* m_choosing = nullptr;
    QWidget* m_reading = nullptr;
    QPushButton* m_choose = nullptr;
    QPointer<QFileDialog> m_dialog;
};
