/*
 * Builds the Share dialog: one row per item, a preview with Save As…, Copy and Open for a local
 * file URL, shortened text with Copy for anything else, then a status line and Done. The buttons
 * reach copyItem, saveItemAs and openItem by item index, the same public calls tests make, and
 * m_buttons is sized to the item count up front so indices match even for items that get no row.
 * Every result passes through showStatus into the one status line; refreshColours colours it and,
 * on a palette change, redraws the image previews and secondary labels. Shown over a parent, the
 * dialog holds a scrim on that parent until it finishes.
 */
#include "App/Mnemonics/ActivityView.h"

#include "DesignKit/BidiText.h"
#include "DesignKit/ButtonStyles.h"
#include "DesignKit/Color.h"
#include "DesignKit/Scrim.h"
#include "DesignKit/Tokens.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLinearGradient>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Logical pixels; the preview width also sets the dialog's minimum width.
constexpr int kPreviewWidth = 320;
constexpr int kPreviewMaxHeight = 320;
constexpr int kFadeHeight = 48;
// Longer texts are shortened on screen; Copy still copies all of it.
constexpr qsizetype kShownTextLength = 400;

QString copiedText() {
    return QStringLiteral("Copied to the clipboard.");
}

// The picture at `path` scaled to the preview width, cut at the preview height with its lower
// edge fading into `background`, with rounded corners. Null when the file is no readable image.
QPixmap imagePreview(const QString& path, const QColor& background, qreal pixelRatio) {
    // Only the header is consulted for the size; the pixels are decoded later, already scaled and
    // clipped.
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // An unreadable or non-image file gives no valid size, so the caller falls back to the file's
    // icon.
    if (!full.isValid() || full.isEmpty())
        return {};
    // Never scales up. A 1600 × 2400 photo gives width 320 and height round(2400 × 320 / 1600) =
    // 480, cut to a logical 320 × 320 and faded; a 200 × 100 picture stays 200 × 100 uncut.
    const int width = std::min(kPreviewWidth, full.width());
    // max(1, …) keeps very wide pictures at least a pixel tall: 5000 × 2 gives round(2 × 320 /
    // 5000) = 0, so 1.
    const int height = std::max(1, int(std::lround(double(full.height()) * width / full.width())));
    const QSize logical(width, std::min(height, kPreviewMaxHeight));
    const QSize scaledFull(qCeil(width * pixelRatio), qCeil(height * pixelRatio));
    // Decode only what the preview needs.
    reader.setScaledSize(scaledFull);
    // In device pixels: at ratio 2 the 1600 × 2400 photo decodes to 640 × 960 and keeps only the
    // top 640 × 640.
    reader.setScaledClipRect(
        QRect(QPoint(0, 0), QSize(scaledFull.width(), qCeil(logical.height() * pixelRatio))));
    const QImage image = reader.read();
    if (image.isNull())
        return {};

    // Sized in device pixels with the ratio set, so the painting below works in logical
    // coordinates and stays sharp on high-density screens.
    QPixmap pixmap(QSize(qCeil(logical.width() * pixelRatio), qCeil(logical.height() * pixelRatio)));
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(QPointF(0, 0), QSizeF(logical));
    QPainterPath rounded;
    // Inset by half a pixel so the 1-pixel border stroked at the end falls on pixel centres inside
    // the pixmap.
    rounded.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), DesignKit::Radius::sm,
                           DesignKit::Radius::sm);
    painter.setClipPath(rounded);
    painter.drawImage(bounds, image);
    // Tested against the uncut scaled height, so only pictures that really continue below the
    // preview get a fade.
    if (height > kPreviewMaxHeight) {
        // More of the picture follows: fade the cut edge out.
        QLinearGradient fade(0, logical.height() - kFadeHeight, 0, logical.height());
        QColor clear = background;
        clear.setAlphaF(0);
        fade.setColorAt(0, clear);
        fade.setColorAt(1, background);
        painter.fillRect(QRectF(0, logical.height() - kFadeHeight, logical.width(), kFadeHeight), fade);
    }
    painter.setClipping(false);
    // Clipping is off so the whole border stroke shows; the separator colour is resolved for a
    // dark background when its lightness is under 0.5.
    painter.setPen(QPen(DesignKit::Color::separator.resolve(background.lightnessF() < 0.5), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(rounded);
    return pixmap;
}

// Anything QImageReader identifies as an image is suggested into Pictures, everything else into
// Downloads; either falls back to the home folder when the location is empty or no folder. The
// file keeps its own name.
QString suggestedSavePath(const QFileInfo& file) {
    const bool isImage = !QImageReader::imageFormat(file.filePath()).isEmpty();
    QString dir = QStandardPaths::writableLocation(isImage ? QStandardPaths::PicturesLocation
                                                           : QStandardPaths::DownloadLocation);
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        dir = QDir::homePath();
    return QDir(dir).filePath(file.fileName());
}

// The PNG filter is listed first only when the suggested name ends in png, in any case; otherwise
// all files are offered. A cancelled dialog returns an empty string.
QString defaultChooser(QWidget* parent, const QString& suggestedPath) {
    const QString suffix = QFileInfo(suggestedPath).suffix();
    QString filter = QStringLiteral("All files (*)");
    if (suffix.compare(u"png", Qt::CaseInsensitive) == 0)
        filter = QStringLiteral("PNG image (*.png);;") + filter;
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Save As"), suggestedPath, filter);
}

// Copies `from` to `to`, replacing `to` atomically; copying a file onto itself succeeds.
bool copyFile(const QString& from, const QString& to) {
    const QFileInfo source(from);
    const QFileInfo target(to);
    // Canonical paths resolve links and dots, so the same file reached by two paths counts as
    // itself; a missing source has an empty canonical path and never matches an existing target.
    if (target.exists() && source.canonicalFilePath() == target.canonicalFilePath())
        return true;
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // QSaveFile writes into a temporary file and replaces `to` only on commit, so a failed copy
    // leaves an existing target as it was.
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // Streams in 64 KiB pieces, so memory use does not grow with the file's size.
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        // A read error discards the temporary file; a read of 0 bytes ends the copy.
        if (n < 0) {
            out.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
        // A short write counts as a failure just like an error.
        if (out.write(buffer, n) != n) {
            out.cancelWriting();
            return false;
        }
    }
    return out.commit();
}

// Plain text so file names or shared text holding markup show literally instead of being taken as
// rich text.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

} // namespace

// Only a QUrl with a local file scheme is a file; a path given as a QString, or a web address, is
// shown as text.
bool ActivityView::isFileItem(const QVariant& item) {
    return item.typeId() == QMetaType::QUrl && item.toUrl().isLocalFile();
}

QString ActivityView::itemText(const QVariant& item) {
    if (item.typeId() == QMetaType::QUrl) {
        const QUrl url = item.toUrl();
        return url.isLocalFile() ? url.toLocalFile() : url.toString();
    }
    return item.toString();
}

ActivityView::ActivityView(QVariantList items, QWidget* parent)
    : QDialog(parent), m_items(std::move(items)), m_chooser(defaultChooser),
      m_opener([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
    setWindowTitle(QStringLiteral("Share"));
    setModal(true);
    // A panel over the dimmed window, like a sheet: the scrim draws its edge and shadow.
    if (parent)
        setWindowFlag(Qt::FramelessWindowHint);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(DesignKit::Spacing::xl, DesignKit::Spacing::xl, DesignKit::Spacing::xl,
                               DesignKit::Spacing::lg);
    layout->setSpacing(DesignKit::Spacing::lg);

    auto* title = plainLabel(QStringLiteral("Share"), this);
    title->setFont(DesignKit::AppFont::title());
    title->setAccessibleName(QStringLiteral("Share"));
    layout->addWidget(title);

    // One button list per item, empty for items without a row, so button(index) and the actions
    // use item indices directly.
    m_buttons.resize(m_items.size());
    for (int i = 0; i < m_items.size(); ++i) {
        const QVariant& item = m_items.at(i);
        // Items whose text is empty, such as an empty string, get no row at all.
        if (isFileItem(item))
            layout->addWidget(buildFileRow(i, item.toUrl()));
        else if (!itemText(item).isEmpty())
            layout->addWidget(buildTextRow(i, itemText(item)));
    }

    m_status = new QLabel(this);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setFont(DesignKit::AppFont::footnote());
    m_status->hide();
    layout->addWidget(m_status);
    layout->addStretch(1);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    auto* done = DesignKit::makePrimaryButton(QStringLiteral("Done"), false, this);
    // Every other button turns autoDefault off, so Enter always reaches Done.
    done->setDefault(true);
    done->setAutoDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    footer->addWidget(done);
    layout->addLayout(footer);

    // Runs after m_status exists so the status line gets its colour from the start.
    refreshColours();
    done->setFocus();
    setMinimumWidth(kPreviewWidth + 2 * int(DesignKit::Spacing::xl));
}

ActivityView::~ActivityView() = default;

QWidget* ActivityView::buildFileRow(int index, const QUrl& url) {
    auto* row = new QWidget(this);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(DesignKit::Spacing::sm);

    const QFileInfo file(url.toLocalFile());
    auto* preview = new QLabel(row);
    preview->setAlignment(Qt::AlignCenter);
    // The window colour is passed so the preview's faded edge melts into the dialog's background.
    const QPixmap picture =
        imagePreview(file.filePath(), palette().color(QPalette::Window), qApp->devicePixelRatio());
    if (!picture.isNull()) {
        preview->setPixmap(picture);
        // Only image previews are kept for redrawing; the icon fallback is left as it is on
        // palette changes.
        m_previews.append({preview, file.filePath()});
        preview->setAccessibleName(QStringLiteral("Preview of %1").arg(DesignKit::isolated(file.fileName())));
    } else {
        const QIcon icon = QFileIconProvider().icon(file);
        preview->setPixmap(icon.pixmap(64, 64));
        preview->setAccessibleName(file.fileName());
    }
    preview->setObjectName(QStringLiteral("preview"));
    column->addWidget(preview);

    auto* name = plainLabel(file.fileName(), row);
    name->setAlignment(Qt::AlignHCenter);
    name->setFont(DesignKit::AppFont::footnote());
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Collected so refreshColours can give them the secondary colour again on each palette change.
    m_secondaryLabels.append(name);
    column->addWidget(name);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(DesignKit::Spacing::sm);
    actions->addStretch(1);
    auto* save = DesignKit::makeSecondaryButton(QStringLiteral("Save As…"), false, row);
    save->setToolTip(QStringLiteral("Save a copy of %1").arg(DesignKit::isolated(file.fileName())));
    auto* copy = DesignKit::makeSecondaryButton(QStringLiteral("Copy"), false, row);
    copy->setToolTip(QStringLiteral("Copy to the clipboard"));
    auto* open = DesignKit::makeSecondaryButton(QStringLiteral("Open"), false, row);
    open->setToolTip(QStringLiteral("Open with the default app"));
    for (QPushButton* b : {save, copy, open}) {
        b->setAutoDefault(false);
        actions->addWidget(b);
    }
    actions->addStretch(1);
    column->addLayout(actions);
    connect(save, &QPushButton::clicked, this, [this, index] { saveItemAs(index); });
    connect(copy, &QPushButton::clicked, this, [this, index] { copyItem(index); });
    connect(open, &QPushButton::clicked, this, [this, index] { openItem(index); });
    // Kept in this order; button() finds them by exact text, so "Save As…" must be asked for with
    // its ellipsis character.
    m_buttons[index] = {save, copy, open};
    return row;
}

QWidget* ActivityView::buildTextRow(int index, const QString& text) {
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(DesignKit::Spacing::md);

    QString shown = text;
    // A 1000-character text shows its first 400 characters, trailing spaces trimmed, plus an
    // ellipsis; copyItem copies the full item from m_items all the same.
    if (shown.size() > kShownTextLength)
        shown = shown.left(kShownTextLength).trimmed() + QStringLiteral("…");
    auto* label = plainLabel(shown, row);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMaximumWidth(kPreviewWidth);
    line->addWidget(label, 1);

    auto* copy = DesignKit::makeSecondaryButton(QStringLiteral("Copy"), false, row);
    copy->setAutoDefault(false);
    copy->setToolTip(QStringLiteral("Copy to the clipboard"));
    line->addWidget(copy, 0, Qt::AlignTop);
    connect(copy, &QPushButton::clicked, this, [this, index] { copyItem(index); });
    m_buttons[index] = {copy};
    return row;
}

// Null for an index out of range, for an item without a row, or for a text no button has.
QPushButton* ActivityView::button(int index, const QString& text) const {
    if (index < 0 || index >= m_buttons.size())
        return nullptr;
    for (QPushButton* b : m_buttons.at(index))
        if (b->text() == text)
            return b;
    return nullptr;
}

QString ActivityView::statusText() const {
    // Visibility relative to the dialog, so the text reads the same whether or not the dialog
    // itself is on screen, and empty once openItem has hidden the line.
    return m_status && m_status->isVisibleTo(this) ? m_status->text() : QString();
}

bool ActivityView::copyItem(int index) {
    if (index < 0 || index >= m_items.size())
        return false;
    const QVariant& item = m_items.at(index);
    // The clipboard takes ownership of the data once setMimeData is called.
    auto* data = new QMimeData;
    if (isFileItem(item)) {
        const QUrl url = item.toUrl();
        // A file that decodes as a picture also goes on the clipboard as image data; any other
        // file gives only its URL and path.
        QImageReader reader(url.toLocalFile());
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (!image.isNull())
            data->setImageData(image);
        data->setUrls({url});
        data->setText(url.toLocalFile());
    } else {
        const QString text = itemText(item);
        data->setText(text);
        // A web address goes on as a URL as well as its text.
        if (item.typeId() == QMetaType::QUrl)
            data->setUrls({item.toUrl()});
    }
    QGuiApplication::clipboard()->setMimeData(data);
    showStatus(copiedText(), false);
    Q_EMIT itemCopied(index);
    return true;
}

bool ActivityView::saveItemAs(int index) {
    if (index < 0 || index >= m_items.size() || !isFileItem(m_items.at(index)))
        return false;
    const QFileInfo source(m_items.at(index).toUrl().toLocalFile());
    // No chooser is treated just like a cancelled choice.
    const QString target = m_chooser ? m_chooser(this, suggestedSavePath(source)) : QString();
    if (target.isEmpty())
        return false; // cancelled
    // The failure message names the chosen target, not the source.
    if (!copyFile(source.filePath(), target)) {
        showStatus(
            QStringLiteral("Couldn’t save “%1”.").arg(DesignKit::isolated(QFileInfo(target).fileName())),
            true);
        return false;
    }
    showStatus(QStringLiteral("Saved “%1”.").arg(DesignKit::isolated(QFileInfo(target).fileName())), false);
    Q_EMIT itemSaved(index, target);
    return true;
}

bool ActivityView::openItem(int index) {
    if (index < 0 || index >= m_items.size() || !isFileItem(m_items.at(index)))
        return false;
    const QUrl url = m_items.at(index).toUrl();
    // A missing file, a missing opener and an opener that reports failure all give the same
    // message, checked in that order.
    if (!QFileInfo::exists(url.toLocalFile()) || !m_opener || !m_opener(url)) {
        showStatus(QStringLiteral("Couldn’t open the file."), true);
        return false;
    }
    // A successful open hides the status line rather than reporting, so statusText() is empty
    // afterwards.
    m_status->hide();
    Q_EMIT itemOpened(index);
    return true;
}

void ActivityView::showStatus(const QString& text, bool failure) {
    // The failure flag is set before refreshColours so the colour follows the latest result.
    m_statusIsFailure = failure;
    m_status->setText(text);
    m_status->show();
    refreshColours();
}

void ActivityView::refreshColours() {
    const QPalette pal = palette();
    if (m_status) {
        QPalette p = m_status->palette();
        p.setColor(QPalette::WindowText, m_statusIsFailure ? DesignKit::Color::danger(pal)
                                                           : DesignKit::Color::secondaryForeground(pal));
        m_status->setPalette(p);
    }
    // Each preview is decoded again from disk to fade into the new window colour; a file that has
    // become unreadable keeps its old picture.
    for (const auto& [label, path] : std::as_const(m_previews)) {
        const QPixmap picture = imagePreview(path, pal.color(QPalette::Window), qApp->devicePixelRatio());
        if (!picture.isNull())
            label->setPixmap(picture);
    }
    for (QLabel* label : std::as_const(m_secondaryLabels)) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, DesignKit::Color::secondaryForeground(pal));
        label->setPalette(p);
    }
}

void ActivityView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The window behind dims while the panel is up; the panel sits over the section it came from.
    if (parentWidget() && !m_scrim) {
        m_scrim = DesignKit::Scrim::hold(this, parentWidget());
        connect(this, &QDialog::finished, m_scrim, &QWidget::hide);
    }
}

// Only palette changes recolour, as the status line, previews and secondary labels all derive from
// the dialog's palette.
void ActivityView::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshColours();
}
