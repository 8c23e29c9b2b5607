#pragma once
// The "Share" dialog: what the desktop offers in place of a phone's share sheet.
//
// Each item gets a row. A file URL shows a preview (the picture itself when it is an image, else
// the file's icon and name) with "Save As…" (copies the file where the student chooses), "Copy"
// (the image and the file's URL onto the clipboard) and "Open" (the desktop's default app). Any
// other item (text, a web address) shows as text with "Copy". "Done" closes the dialog.
//
// The file chooser and the opener can be replaced, so tests drive the dialog without a desktop.
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <utility>

class QLabel;
class QPushButton;

class ActivityView : public QDialog {
    Q_OBJECT
public:
    // Asks where to save a copy of a file; gives the chosen path, or an empty string when the
    // student cancelled. `suggestedPath` is a full path with the file's own name.
    using FileChooser = std::function<QString(QWidget* parent, const QString& suggestedPath)>;
    // Opens a file URL with the desktop's default app; false when that failed.
    using Opener = std::function<bool(const QUrl& url)>;

    // `items` holds file URLs (QUrl), texts (QString) and web addresses (QUrl), shown in order.
    explicit ActivityView(QVariantList items, QWidget* parent = nullptr);
    ~ActivityView() override;

    const QVariantList& items() const { return m_items; }

    void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }
    void setOpener(Opener opener) { m_opener = std::move(opener); }

    // The actions of item `index` (the buttons call these). Each reports the result in the
    // dialog's status line and returns whether it did what was asked.
    bool copyItem(int index);
    bool saveItemAs(int index);
    bool openItem(int index);

    // The buttons of item `index` with the given text, or null.
    QPushButton* button(int index, const QString& text) const;
    // The one-line result of the last action ("Copied to the clipboard.", …), or empty.
    QString statusText() const;

    // Whether `item` is shown as a file (a local file URL).
    static bool isFileItem(const QVariant& item);
    // The text an item stands for: a file's path, a web address, or the text itself.
    static QString itemText(const QVariant& item);

Q_SIGNALS:
    void itemCopied(int index);
    void itemSaved(int index, const QString& path);
    void itemOpened(int index);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildFileRow(int index, const QUrl& url);
    QWidget* buildTextRow(int index, const QString& text);
    void showStatus(const QString& text, bool failure);
    void refreshColours();

    QVariantList m_items;
    QList<QList<QPushButton*>> m_buttons; // per item
    FileChooser m_chooser;
    Opener m_opener;
    QLabel* m_status = nullptr;
    QPointer<QWidget> m_scrim; // the dimmed window behind, while the panel is up
    bool m_statusIsFailure = false;
    QList<QLabel*> m_secondaryLabels;
    // Image previews, redrawn when the palette changes (their faded edge meets the background).
    QList<std::pair<QLabel*, QString>> m_previews;
};
