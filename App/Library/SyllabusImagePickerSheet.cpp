/*
 * Runs the "Import syllabus" sheet, from choosing photos to reporting the text read from them.
 * Choose opens a window-modal QFileDialog; its accepted selection goes to setSelection(), which
 * starts the recognizeSelection coroutine. That coroutine decodes the photos on the worker pool,
 * runs text recognition in the background, reports Recognized or Failed and dismisses the sheet,
 * checking a QPointer after each wait. setRecognizing() switches the stacked actions between the
 * Choose page and the reading page and blocks dismissal meanwhile. report() passes on at most one
 * outcome, so Cancel, Escape, window close and a finished reading never produce two callbacks.
 */
#include "App/Library/SyllabusImagePickerSheet.h"

#include "App/Library/TextExtraction.h"
#include "DesignKit/ActivitySpinner.h"
#include "DesignKit/ButtonStyles.h"
#include "DesignKit/Color.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"
#include "Platform/WorkerPool.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileDialog>
#include <QImageReader>
#include <QMimeDatabase>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QtConcurrent>

using namespace DesignKit;

namespace {

QLabel* centredLabel(const QString& text, const QFont& font, QWidget* parent) {
    // Word-wrapped and centred, for the sheet's headline, caption and hints.
    QLabel* label = DesignKit::plainLabel(text, font, parent, DesignKit::LabelWrap::yes);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

void setSecondary(QWidget* widget) {
    // Takes the secondary colour from the widget's own palette.
    DesignKit::setTextColour(widget, Color::secondaryForeground(widget->palette()));
}

} // namespace

SyllabusImagePickerSheet::SyllabusImagePickerSheet(QWidget* over, OnComplete onComplete)
    : Sheet(over), m_onComplete(std::move(onComplete)) {
    setObjectName(QStringLiteral("syllabusImagePicker"));
    setTitle(tr("Import syllabus"));
    QPushButton* cancel = addCancelButton();
    // Cancel reports before the sheet goes; Escape and the close button report through dismissed.
    disconnect(cancel, &QPushButton::clicked, nullptr, nullptr);
    connect(cancel, &QPushButton::clicked, this, [this] {
        report(Cancelled{});
        dismiss();
    });
    // After a Recognized or Failed report, m_reported turns this Cancelled into nothing, so
    // dismissal after success adds no second callback.
    connect(this, &Sheet::dismissed, this, [this] { report(Cancelled{}); });

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 24, 0, 24);
    column->setSpacing(20);
    column->addStretch(1);

    auto* symbol = new QLabel(content);
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setPixmap(Symbols::pixmap(QStringLiteral("photo.on.rectangle.angled"), QSize(44, 44),
                                      Color::secondaryForeground(palette()), devicePixelRatioF()));
    symbol->setAccessibleName(tr("Photos"));
    column->addWidget(symbol);

    column->addWidget(centredLabel(tr("Import syllabus photos"), AppFont::headline(), content));
    // maxPhotos is put into the caption with arg(), so the text follows the constant.
    auto* caption = centredLabel(tr("Pick up to %1 photos of your syllabus. ").arg(maxPhotos) +
                                     tr("We read the text on your device, so the photos stay with you."),
                                 AppFont::caption(), content);
    caption->setContentsMargins(32, 0, 32, 0);
    setSecondary(caption);
    column->addWidget(caption);

    // Page 0 holds the Choose button and hint, page 1 the spinner and "Reading your pages…";
    // setRecognizing() chooses between them.
    m_actions = new QStackedWidget(content);
    m_choosing = new QWidget(m_actions);
    {
        auto* box = new QVBoxLayout(m_choosing);
        box->setContentsMargins(32, 0, 32, 0);
        box->setSpacing(4);
        m_choose = makePrimaryButton(tr("Choose photos"), true, m_choosing);
        m_choose->setObjectName(QStringLiteral("choosePhotosButton"));
        m_choose->setIcon(Symbols::icon(QStringLiteral("photo.on.rectangle"), Qt::white));
        connect(m_choose, &QPushButton::clicked, this, &SyllabusImagePickerSheet::choosePhotos);
        box->addWidget(m_choose);
        auto* hint = centredLabel(tr("Flat, well-lit pages read best."), AppFont::caption(), m_choosing);
        setSecondary(hint);
        box->addWidget(hint);
    }
    m_actions->addWidget(m_choosing);
    m_reading = new QWidget(m_actions);
    {
        auto* box = new QVBoxLayout(m_reading);
        box->setContentsMargins(32, 0, 32, 0);
        box->setSpacing(4);
        box->addWidget(new ActivitySpinner(m_reading), 0, Qt::AlignHCenter);
        auto* reading = centredLabel(tr("Reading your pages…"), AppFont::caption(), m_reading);
        setSecondary(reading);
        box->addWidget(reading);
    }
    m_actions->addWidget(m_reading);
    m_actions->setCurrentWidget(m_choosing);
    column->addWidget(m_actions);
    column->addStretch(1);

    setContent(content);
    setMinimumSize(440, 420);
    // Starts on Choose so Return or Space opens the chooser at once.
    m_choose->setFocus(Qt::OtherFocusReason);
}

QString SyllabusImagePickerSheet::unreadablePhotosText() {
    return tr("We couldn't open those photos. Try picking them again.");
}

QStringList SyllabusImagePickerSheet::imageNameFilters() {
    const QMimeDatabase db;
    QStringList patterns;
    // Each readable MIME type adds its glob patterns, for example image/png adds "*.png"; invalid
    // names are skipped.
    for (const QByteArray& name : QImageReader::supportedMimeTypes()) {
        const QMimeType type = db.mimeTypeForName(QString::fromLatin1(name));
        if (type.isValid())
            patterns += type.globPatterns();
    }
    // Several MIME types can share a pattern, so duplicates are dropped before the patterns are
    // joined with spaces into one filter.
    patterns.removeDuplicates();
    return {tr("Images (%1)").arg(patterns.join(u' ')), tr("All files (*)")};
}

void SyllabusImagePickerSheet::choosePhotos() {
    // Does nothing while photos are being read or while a chooser from an earlier click is still
    // open.
    if (m_isRecognizing || m_dialog)
        return;
    Haptics::impact(HapticImpactStyle::light);
    auto* dialog = new QFileDialog(this, tr("Choose photos"));
    dialog->setObjectName(QStringLiteral("photoDialog"));
    // The dialog deletes itself on close, and m_dialog, a QPointer, then becomes null, which
    // allows the next choosePhotos().
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Window-modal with open() instead of exec(), so this call returns at once and the selection
    // arrives through the accepted signal.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilters(imageNameFilters());
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    dialog->setDirectory(QDir(pictures).exists() ? pictures : QDir::homePath());
    // Only acceptance is handled; a rejected chooser leaves the sheet on its Choose page with
    // nothing reported.
    connect(dialog, &QDialog::accepted, this, [this, dialog] { setSelection(dialog->selectedUrls()); });
    m_dialog = dialog;
    dialog->open();
}

void SyllabusImagePickerSheet::setSelection(const QList<QUrl>& photos) {
    // An empty selection or one that arrives during a reading is ignored, so the reading already
    // running is not replaced.
    if (photos.isEmpty() || m_isRecognizing)
        return;
    recognizeSelection(this, photos); // guarded: ends quietly if the sheet goes
}

QList<QImage> SyllabusImagePickerSheet::loadPhotos(const QList<QUrl>& photos, int limit) {
    QList<QImage> images;
    // The limit applies before the local-file filter: given 12 URLs, only the first 10 are looked
    // at, and any non-local ones among those are dropped, so fewer than 10 images may come back; a
    // negative limit yields none.
    for (const QUrl& url : photos.mid(0, std::max(limit, 0))) {
        if (!url.isLocalFile())
            continue;
        // QImageReader keeps its allocation limit, so a huge or hostile file is refused, not decoded.
        QImageReader reader(url.toLocalFile());
        reader.setAutoTransform(true); // a phone's photo taken sideways reads upright
        const QImage image = reader.read();
        if (!image.isNull())
            images.append(image);
    }
    return images;
}

QCoro::Task<> SyllabusImagePickerSheet::recognizeSelection(QPointer<SyllabusImagePickerSheet> sheet,
                                                           QList<QUrl> photos) {
    // Called synchronously from setSelection(), so the pointer is still valid before the first
    // suspension.
    sheet->setRecognizing(true);
    // The future is a local: g++ 12 destroys temporaries inside a co_await expression twice.
    QFuture<QList<QImage>> decoding =
        QtConcurrent::run(kv::workerPool(), [photos] { return loadPhotos(photos); });
    const QList<QImage> images = co_await decoding;
    // The sheet was destroyed while decoding: end without reporting or touching it.
    if (!sheet)
        co_return;
    if (images.isEmpty()) {
        // No photo could be decoded, so the sheet reports Failed before dismissing itself.
        sheet->report(Failed{unreadablePhotosText()});
        sheet->dismiss();
        // Recognizing is reset after dismiss(), so dismissal is still disabled when dismiss() is
        // called.
        sheet->setRecognizing(false);
        co_return;
    }
    // Counts decoded pictures, taken before recognition, including blank ones that produce no
    // text.
    const int pageCount = int(images.size());
    const QString text = co_await recognizeTextInBackground(images);
    if (!sheet)
        co_return;
    // The text is reported as recognized, even when it is empty.
    sheet->report(Recognized{text, pageCount});
    sheet->dismiss();
    sheet->setRecognizing(false);
}

void SyllabusImagePickerSheet::setRecognizing(bool recognizing) {
    m_isRecognizing = recognizing;
    m_actions->setCurrentWidget(recognizing ? m_reading : m_choosing);
    // Keeps dismissal blocked for exactly as long as the reading page is shown.
    setDismissDisabled(recognizing);
}

void SyllabusImagePickerSheet::report(Outcome outcome) {
    // The first outcome wins; any later call, for instance from the dismissed signal, returns
    // here.
    if (m_reported)
        return;
    m_reported = true;
    if (m_onComplete)
        m_onComplete(std::move(outcome));
}
