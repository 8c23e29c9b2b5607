#pragma once
// "Scan syllabus": the full-window camera in which the student captures the pages of a syllabus
// one by one. "Done" reads the captured pages on this computer and reports the text with the
// number of pages; "Cancel" (or Escape) reports that nothing was scanned; a camera that fails (or
// is missing) reports its error. The sheet stays open after reporting: its owner closes it.
//
//     auto* scanner = new DocumentScannerSheet(this, [this](DocumentScannerSheet::Outcome o) {
//         handleScanOutcome(std::move(o));
//     });
//     scanner->present();
//
// Pages come from kv::DocumentCamera (the computer's camera, or a test's fake).
#include "DesignKit/Sheet.h"

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>
#include <variant>

class QHBoxLayout;
class QLabel;
class QStackedWidget;
namespace kv {
class DocumentCamera;
}

class DocumentScannerSheet : public DesignKit::Sheet {
    Q_OBJECT
public:
    struct Scanned {
        QString text;
        int pageCount = 0; // every captured page, also those without a picture
    };
    struct Failed {
        QString description; // the camera's error
    };
    struct Cancelled {};
    using Outcome = std::variant<Scanned, Failed, Cancelled>;
    using OnComplete = std::function<void(Outcome)>;

    DocumentScannerSheet(QWidget* over, OnComplete onComplete);
    ~DocumentScannerSheet() override;

    int pageCount() const { return int(m_pages.size()); }
    bool isRecognizing() const { return m_isRecognizing; }
    kv::DocumentCamera* camera() const { return m_camera.get(); }
    QPushButton* captureButton() const { return m_capture; }
    QPushButton* doneButton() const { return primaryButton(); }
    // "No pages yet", "1 page", "2 pages", …
    QString pageCountText() const;

    // A page from the camera (a null image is a page without a picture).
    void addPage(const QImage& page);
    // "Done": reads the pages and reports them.
    void finish();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void report(Outcome outcome);
    void render();
    static QCoro::Task<> recognize(QPointer<DocumentScannerSheet> sheet, QList<QImage> pages);

    OnComplete m_onComplete;
    std::unique_ptr<kv::DocumentCamera> m_camera;
    QList<QImage> m_pages;
    bool m_reported = false;
    bool m_isRecognizing = false;
    bool m_started = false;
    QString m_captureProblem;
    QStackedWidget* m_stage = nullptr;
    QWidget* m_reading = nullptr;
    QWidget* m_viewfinder = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_problem = nullptr;
    QHBoxLayout* m_thumbnails = nullptr;
    QPushButton* m_capture = nullptr;
};
