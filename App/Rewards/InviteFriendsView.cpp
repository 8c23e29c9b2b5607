/*
 * Builds the invite screen as a scroll area with four form sections: the code, the statistics,
 * loading and error. render() maps a few state fields onto which sections are visible and what
 * they say. showEvent starts the load() coroutine through the appearance task handle, unless
 * statistics are already held or a load is running. hideEvent cancels it, unless the share dialog
 * is what hid the screen. load() stores either the statistics or the failure message, while
 * shareInvite and copyCode act on the loaded statistics; each of these ends in render(), which
 * emits changed().
 */
#include "App/Rewards/InviteFriendsView.h"

#include "App/Core/SessionScope.h"
#include "App/Mnemonics/ActivityView.h"
#include "DesignKit/ActivitySpinner.h"
#include "DesignKit/Color.h"
#include "DesignKit/DesktopWords.h"
#include "DesignKit/FormSection.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/PageWidth.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/ScrollBars.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QVBoxLayout>

using DesignKit::Haptics;

namespace {

// A function-local static, so one test override applies to every view; when it is empty, copyCode
// falls back to 2000 ms.
std::optional<std::chrono::milliseconds>& resetOverride() {
    static std::optional<std::chrono::milliseconds> delay;
    return delay;
}

void setSecondary(QLabel* label) {
    DesignKit::setTextColour(label, DesignKit::Color::secondaryForeground(label->palette()));
}

// The code row: "Your code", the code itself and the copy icon; the whole row is the button.
class CodeButton : public QAbstractButton {
public:
    // The labels inside are laid out by a layout installed on this button after construction, and
    // sizeHint defers to that layout, so a layout must be set before the button is sized.
    explicit CodeButton(QWidget* parent = nullptr) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void enterEvent(QEnterEvent* e) override {
        m_hovered = true;
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        m_hovered = false;
        update();
        QAbstractButton::leaveEvent(e);
    }
    // Hovering lays a 5% wash of the text colour over the row and pressing lays a 10% one; the
    // focus ring is inset 2 px so its 2 px pen stays inside the widget.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (m_hovered || isDown()) {
            QColor wash = palette().color(QPalette::WindowText);
            wash.setAlphaF(isDown() ? 0.10 : 0.05);
            p.fillRect(rect(), wash);
        }
        if (hasFocus()) {
            p.setPen(QPen(DesignKit::Color::brandPrimary(this), 2));
            p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 6, 6);
        }
    }

private:
    bool m_hovered = false;
};

} // namespace

// Every section is built once here and never rebuilt; only render() decides which of them are
// visible.
InviteFriendsView::InviteFriendsView(std::shared_ptr<SessionScope> scope, QWidget* parent)
    : QWidget(parent), m_scope(std::move(scope)) {
    setWindowTitle(tr("Invite friends"));
    setObjectName(QStringLiteral("inviteFriendsView"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(16, 16, 16, 32);
    column->setSpacing(24);

    // The code section: share, then the code.
    m_codeSection = new FormSection;
    m_codeSection->setObjectName(QStringLiteral("section:Code"));
    auto* shareRow = new QWidget;
    auto* shareLine = new QHBoxLayout(shareRow);
    shareLine->setContentsMargins(12, 8, 12, 8);
    m_share = new QPushButton(tr("Share your invite"), shareRow);
    m_share->setObjectName(QStringLiteral("shareInvite"));
    m_share->setIcon(DesignKit::Symbols::icon(QStringLiteral("square.and.arrow.up"),
                                              DesignKit::Color::brandPrimary(this)));
    m_share->setFont(DesignKit::AppFont::textStyle(DesignKit::TextStyle::headline));
    m_share->setFlat(true);
    m_share->setCursor(Qt::PointingHandCursor);
    m_share->setAccessibleDescription(
        tr("Opens the share sheet so you can send your invite by message, mail, or social."));
    m_share->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QPalette sharePal = m_share->palette();
    sharePal.setColor(QPalette::ButtonText, DesignKit::Color::brandPrimary(this));
    m_share->setPalette(sharePal);
    connect(m_share, &QPushButton::clicked, this, &InviteFriendsView::shareInvite);
    shareLine->addWidget(m_share);
    m_codeSection->addRow(shareRow);

    auto* code = new CodeButton;
    code->setObjectName(QStringLiteral("copyCode"));
    auto* codeLine = new QHBoxLayout(code);
    codeLine->setContentsMargins(16, 10, 16, 10);
    auto* title = new QLabel(tr("Your code"), code);
    title->setTextFormat(Qt::PlainText);
    codeLine->addWidget(title, 0, Qt::AlignVCenter);
    codeLine->addStretch(1);
    m_codeText = new QLabel(code);
    m_codeText->setObjectName(QStringLiteral("codeText"));
    m_codeText->setTextFormat(Qt::PlainText);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(DesignKit::AppFont::textStyle(DesignKit::TextStyle::body).pointSizeF());
    mono.setWeight(QFont::DemiBold);
    m_codeText->setFont(mono);
    DesignKit::setTextColour(m_codeText, DesignKit::Color::brandPrimary(this));
    codeLine->addWidget(m_codeText, 0, Qt::AlignVCenter);
    m_copyIcon = new QLabel(code);
    m_copyIcon->setObjectName(QStringLiteral("copyIcon"));
    codeLine->addWidget(m_copyIcon, 0, Qt::AlignVCenter);
    // Clicks on the title, code or icon pass through to the CodeButton underneath, so a click
    // anywhere on the row copies.
    for (QLabel* label : code->findChildren<QLabel*>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    code->setToolTip(tr("Copy your code"));
    connect(code, &QAbstractButton::clicked, this, &InviteFriendsView::copyCode);
    m_code = code;
    m_codeSection->addRow(code);
    column->addWidget(m_codeSection);

    m_statsSection = new FormSection(tr("Your invites"));
    m_statsSection->setObjectName(QStringLiteral("section:Your invites"));
    column->addWidget(m_statsSection);

    m_loadingSection = new FormSection;
    m_loadingSection->setObjectName(QStringLiteral("section:Loading"));
    auto* loading = new QWidget;
    loading->setObjectName(QStringLiteral("loadingRow"));
    auto* loadingLine = new QHBoxLayout(loading);
    loadingLine->setContentsMargins(16, 10, 16, 10);
    loadingLine->setSpacing(8);
    loadingLine->addWidget(new ActivitySpinner(loading, 18), 0, Qt::AlignVCenter);
    auto* loadingText = new QLabel(tr("Loading your code…"), loading);
    setSecondary(loadingText);
    loadingLine->addWidget(loadingText, 1, Qt::AlignVCenter);
    m_loadingSection->addRow(loading);
    column->addWidget(m_loadingSection);

    m_errorSection = new FormSection;
    m_errorSection->setObjectName(QStringLiteral("section:Error"));
    auto* errorRow = new QWidget;
    auto* errorLine = new QHBoxLayout(errorRow);
    errorLine->setContentsMargins(16, 10, 16, 10);
    m_error = new QLabel(errorRow);
    m_error->setObjectName(QStringLiteral("inviteError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setFont(DesignKit::AppFont::textStyle(DesignKit::TextStyle::footnote));
    QPalette errorPal = m_error->palette();
    errorPal.setColor(QPalette::WindowText, DesignKit::Color::danger(this));
    m_error->setPalette(errorPal);
    errorLine->addWidget(m_error);
    m_errorSection->addRow(errorRow);
    column->addWidget(m_errorSection);
    column->addStretch(1);

    scroll->setWidget(DesignKit::pageLayout(form, DesignKit::PageWidth::standard));

    DesignKit::useKitScrollBars(scroll);
    // With no statistics and no load running, render hides all four sections, so the page stays
    // blank until showEvent starts a load.
    render();
}

InviteFriendsView::~InviteFriendsView() = default;

void InviteFriendsView::setCopyResetDelayForTesting(std::optional<std::chrono::milliseconds> delay) {
    resetOverride() = delay;
}

void InviteFriendsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A load still in flight keeps running; the in-flight guard makes this one return at once.
    if (m_stats || m_isLoading)
        return;
    // The coroutine gets a QPointer instead of this, so it can tell after its await whether the
    // view was destroyed meanwhile.
    m_appearance.start([this](std::stop_token st) { return load(QPointer(this), st); });
}

void InviteFriendsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_sheet) // the share dialog covering the screen is not the screen going away
        return;
    m_appearance.cancel();
}

QCoro::Task<> InviteFriendsView::load(QPointer<InviteFriendsView> self, std::stop_token st) {
    if (self->m_stats || self->m_isLoading)
        co_return;
    // Setting the flag before rendering is what makes the loading row appear, because render shows
    // it only while loading and no statistics are held.
    self->m_isLoading = true;
    self->render();
    std::optional<NetworkKit::ReferralStatsDTO> answer;
    try {
        // A fresh client is made from the session scope for each load; the request takes the stop
        // token, so cancelling the appearance task can end it.
        NetworkKit::ReferralAPI api(self->m_scope->makeClient());
        answer = co_await api.stats(st);
    } catch (...) {
        // Whatever went wrong, a cancellation included, the student sees the same line.
    }
    // While the request was awaited the view may have been deleted; the QPointer is then null and
    // nothing may be touched.
    if (!self)
        co_return;
    // answer is left empty by any exception, so a thrown error and a cancellation both take the
    // failure branch. A success clears an earlier error, which hides the error section.
    if (answer) {
        self->m_stats = std::move(answer);
        self->m_errorMessage.reset();
    } else {
        // m_stats stays empty and m_isLoading is reset below, so the next showEvent passes its
        // guard and tries again.
        self->m_errorMessage = tr(kLoadFailed);
    }
    self->m_isLoading = false;
    self->render();
}

void InviteFriendsView::shareInvite() {
    Haptics::impact(DesignKit::HapticImpactStyle::light);
    m_showShareSheet = true;
    const std::optional<QString> message = shareMessage();
    // Only one dialog at a time: m_sheet is a QPointer, which goes null once the dialog closes and
    // deletes itself, and a new one can then open. Before the statistics load there is no message,
    // so no dialog opens.
    if (message && !m_sheet) {
        m_sheet = new ActivityView(QVariantList{*message}, this);
        m_sheet->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_sheet, &QDialog::finished, this, [this] {
            m_showShareSheet = false;
            render();
        });
        // open() shows the dialog window-modal and returns at once. The finished handler clears
        // the flag and renders again.
        m_sheet->open();
    }
    render();
}

void InviteFriendsView::copyCode() {
    if (!m_stats)
        return;
    // The bare code is copied, not the share message or the link.
    QGuiApplication::clipboard()->setText(m_stats->referralCode);
    Haptics::selection();
    m_didCopy = true;
    render();
    // Every copy has its own reset; a later copy does not postpone an earlier one.
    QPointer<InviteFriendsView> self(this);
    // Each copy schedules its own reset. Copies at 0 ms and 1500 ms reset the icon at 2000 ms,
    // even though the second copy came later, and the timer at 3500 ms renders once more with the
    // flag already false.
    QTimer::singleShot(resetOverride().value_or(std::chrono::milliseconds(2000)), [self] {
        if (!self)
            return;
        self->m_didCopy = false;
        self->render();
    });
}

std::optional<QString> InviteFriendsView::shareMessage() const {
    if (!m_stats)
        return std::nullopt;
    // The result is the intro sentence, a blank line, then the referral link.
    return tr(kShareIntro) + QStringLiteral("\n\n") + m_stats->referralLink;
}

QString InviteFriendsView::spokenCode(const QString& code) {
    QStringList parts;
    // Each piece between two consecutive grapheme boundaries is one part. A letter followed by a
    // combining accent therefore stays a single spoken unit and is not split in two.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, code);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        // The end > start check keeps empty pieces out of the joined result.
        if (end > start)
            parts << code.mid(start, end - start);
        start = end;
    }
    return parts.join(u' ');
}

QString InviteFriendsView::copySymbol() const {
    return m_didCopy ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc");
}

// Rows are matched through the statLabel property that statRow sets. The result is empty before
// the statistics load, because the section is hidden, and also for an unknown label.
QString InviteFriendsView::statValue(const QString& label) const {
    if (m_statsSection->isHidden())
        return {};
    for (QWidget* row : m_statsSection->rows())
        if (row->property("statLabel").toString() == label)
            return row->findChild<QLabel*>(QStringLiteral("rowValue"))->text();
    return {};
}

QWidget* InviteFriendsView::loadingRow() const {
    // value(0) yields nullptr if the section holds no rows.
    return m_loadingSection->isHidden() ? nullptr : m_loadingSection->rows().value(0);
}

QLabel* InviteFriendsView::errorLabel() const {
    return m_errorSection->isHidden() ? nullptr : m_error;
}

QWidget* InviteFriendsView::statRow(const QString& label, qint64 count) {
    // The row from makeValueRow is expected to contain a QLabel named "rowValue"; it is restyled
    // without checking for it. The accessible name reads as, for example, "Joined 3".
    QWidget* row = FormSection::makeValueRow(label, QString::number(count));
    row->setProperty("statLabel", label);
    auto* value = row->findChild<QLabel*>(QStringLiteral("rowValue"));
    QFont font = DesignKit::AppFont::textStyle(DesignKit::TextStyle::body);
    font.setWeight(QFont::Medium);
    value->setFont(font);
    row->setAccessibleName(label + QStringLiteral(" ") + QString::number(count));
    return row;
}

void InviteFriendsView::render() {
    // The code and the statistics appear together, and only once statistics are held.
    m_codeSection->setHidden(!m_stats);
    m_statsSection->setHidden(!m_stats);
    if (m_stats) {
        m_codeText->setText(m_stats->referralCode);
        DesignKit::setTextColour(m_codeText, DesignKit::Color::brandPrimary(this));
        m_code->setAccessibleName(tr("Your referral code, ") + spokenCode(m_stats->referralCode) +
                                  DesignKit::desktopWords(tr(". Double tap to copy.")));
        // The rows are added once, on the first render that has statistics. The statistics never
        // change after that, because load returns at once when m_stats is set.
        if (m_statsSection->rows().isEmpty()) {
            m_statsSection->addRow(statRow(tr("Invites sent"), m_stats->totalReferralsSent));
            m_statsSection->addRow(statRow(tr("Joined"), m_stats->signedUpReferrals));
        }
    }
    // The pixmap is rebuilt on each render from copySymbol, which shows the checkmark while
    // m_didCopy is set and the copy icon otherwise.
    m_copyIcon->setPixmap(DesignKit::Symbols::pixmap(copySymbol(), QSize(14, 14),
                                                     DesignKit::Color::secondaryForeground(palette())));
    m_copyIcon->setProperty("symbol", copySymbol());
    // The loading row shows only during a load that has not yet produced statistics.
    m_loadingSection->setHidden(m_stats || !m_isLoading);
    m_errorSection->setHidden(!m_errorMessage);
    m_error->setText(m_errorMessage.value_or(QString()));
    // changed() fires after every render, whatever changed.
    Q_EMIT changed();
}
