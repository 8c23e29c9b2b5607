/*
 * Builds the calendar section's rows inside an inset group and keeps them in step with four pieces
 * of state: the held link, whether a request is running, the error text and the brief "copied"
 * mark. Every row press goes through a method that changes that state and then calls render.
 * Render alone decides what is visible, enabled and labelled, and it emits changed. Issuing and
 * stopping are coroutines that capture an IssuedFlag before they await. That lets them write the
 * persisted flag even if the section is destroyed meanwhile; after the await they touch the
 * section only if it still exists.
 */
#include "App/Planning/CalendarFeedSection.h"

#include "App/Core/SessionScope.h"
#include "App/Planning/InsetGroup.h"
#include "App/Planning/PlanningErrorText.h"
#include "App/Planning/StudyScheduleView.h"
#include "DesignKit/ActivitySpinner.h"
#include "DesignKit/BusyFocus.h"
#include "DesignKit/ButtonStyles.h"
#include "DesignKit/Color.h"
#include "DesignKit/Confirmation.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"
#include "NetworkKit/APIError.h"
#include "Platform/UrlOpener.h"
#include "Platform/UserScope.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// One starter, held in a function-local static, is shared by every section. It stays empty until
// setDelayForTesting fills it, and an empty starter means the real timer.
CalendarFeedSection::DelayStarter& delayStarter() {
    static CalendarFeedSection::DelayStarter starter;
    return starter;
}

// Where a request that outlives the section records whether a link is live. The flag belongs to
// the student who asked (`key` was taken when the request began); a section that used the
// application's settings writes there even after it has gone.
struct IssuedFlag {
    // Watches the section's store. It turns null once that store is destroyed.
    QPointer<QSettings> defaults;
    // True when the section made its own settings. A request that outlives the section then writes
    // to a fresh application QSettings; if a caller's store has gone, nothing is written.
    bool standard = false;
    QString key;

    void store(bool issued) const {
        if (defaults) {
            defaults->setValue(key, issued);
            // sync writes the value out at once, not when the store is next flushed.
            defaults->sync();
        } else if (standard) {
            QSettings settings;
            settings.setValue(key, issued);
        }
    }
};

// Uses the injected starter when one is set. Otherwise it uses a single-shot timer tied to
// context, which Qt drops if context is destroyed first.
void startDelay(std::chrono::milliseconds delay, QObject* context, std::function<void()> fn) {
    if (const auto& starter = delayStarter())
        starter(delay, context, std::move(fn));
    else
        QTimer::singleShot(delay, context, std::move(fn));
}

// Only a webcal link with a host goes to the desktop's calendar.
bool isCalendarLink(const QUrl& url) {
    // The scheme is compared after lowering, so "WEBCAL" passes. An https scheme fails, and so
    // does a webcal link whose host is empty.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("webcal") || scheme == QLatin1String("webcals")) &&
           !url.host().isEmpty();
}

// Every row symbol uses this size, both for makeRow's fixed label and for setRowSymbol's pixmap.
const QSize kIconSize(18, 18);
constexpr int kRowInset = 16; // the settings rows' leading inset
constexpr int kIconGap = 12;  // between a settings row's symbol and its text

} // namespace

// Built once per process from the platform's strings, so every caller reads the same static
// object.
const CalendarFeedSection::PlatformTexts& CalendarFeedSection::platformTexts() {
#ifdef Q_OS_MACOS
    static const PlatformTexts texts{
        "Apple Calendar", "Add to Apple Calendar", "Add to Apple Calendar again",
        "Adds your study plan and study blocks to Apple Calendar as a subscription."};
#else
    static const PlatformTexts texts{
        "Calendar", "Add to Calendar", "Add to Calendar again",
        "Adds your study plan and study blocks to your calendar as a subscription."};
#endif
    return texts;
}

// Replaces the shared starter for every section, existing or future.
void CalendarFeedSection::setDelayForTesting(DelayStarter starter) {
    delayStarter() = std::move(starter);
}

CalendarFeedSection::CalendarFeedSection(std::shared_ptr<SessionScope> scope, QSettings* defaults,
                                         QWidget* parent)
    : QWidget(parent), m_scope(std::move(scope)), m_defaults(defaults) {
    // Without a caller's store, the section owns one. m_ownDefaults keeps it alive for the
    // section's life and also makes IssuedFlag fall back on the application settings.
    if (!m_defaults) {
        m_ownDefaults = std::make_unique<QSettings>();
        m_defaults = m_ownDefaults.get();
    }
    setObjectName(QStringLiteral("calendarFeedSection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_group = new InsetGroup(QString::fromUtf8(platformTexts().header), this);
    layout->addWidget(m_group);

    m_scheduleRow = makeRow(QString::fromUtf8(kScheduleRow), QStringLiteral("list.bullet.rectangle"),
                            QStringLiteral("Shows the study weeks this calendar would add."));
    m_scheduleRow->setObjectName(QStringLiteral("scheduleRow"));
    {
        // The chevron follows makeRow's stretch, so it sits at the trailing edge of the row.
        auto* chevron = new QLabel(m_scheduleRow);
        chevron->setObjectName(QStringLiteral("chevron"));
        chevron->setPixmap(DesignKit::Symbols::pixmap(QStringLiteral("chevron.right"), QSize(12, 12),
                                                      DesignKit::Color::textMuted(this),
                                                      devicePixelRatioF()));
        // Lets a click on the chevron reach the row button underneath.
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_scheduleRow->layout()->addWidget(chevron);
    }
    connect(m_scheduleRow, &QPushButton::clicked, this, &CalendarFeedSection::showSchedule);

    // The text starts empty; render sets it to the add or add-again wording, depending on the
    // persisted flag.
    m_addRow =
        makeRow(QString(), QStringLiteral("calendar.badge.plus"),
                QStringLiteral("Creates a private calendar link and opens Calendar so you can subscribe."));
    m_addRow->setObjectName(QStringLiteral("addRow"));
    // The spinner also comes after the stretch, at the trailing end. It stays hidden until render
    // shows it while a request runs without a held link.
    m_spinner = new ActivitySpinner(m_addRow, 16);
    m_spinner->hide();
    m_addRow->layout()->addWidget(m_spinner);
    connect(m_addRow, &QPushButton::clicked, this, &CalendarFeedSection::addToCalendar);

    m_openRow = makeRow(QString::fromUtf8(kOpenRow), QStringLiteral("calendar.badge.plus"),
                        QStringLiteral("Opens Calendar so you can confirm the subscription."));
    m_openRow->setObjectName(QStringLiteral("openRow"));
    connect(m_openRow, &QPushButton::clicked, this, [this] {
        DesignKit::Haptics::impact(DesignKit::HapticImpactStyle::light);
        // The row is shown only while a link is held. The guard still makes a press with no link
        // do nothing.
        if (m_feed)
            openInCalendar(m_feed->webcalUrl);
    });
    m_copyRow =
        makeRow(QString::fromUtf8(kCopyRow), QStringLiteral("doc.on.doc"),
                QStringLiteral("Copies the calendar link. Anyone with it can see your study schedule."));
    m_copyRow->setObjectName(QStringLiteral("copyRow"));
    connect(m_copyRow, &QPushButton::clicked, this, &CalendarFeedSection::copyLink);
    m_replaceRow = makeRow(QString::fromUtf8(kReplaceRow), QStringLiteral("arrow.triangle.2.circlepath"),
                           QStringLiteral("Creates a new link and stops the old one working."));
    m_replaceRow->setObjectName(QStringLiteral("replaceRow"));
    connect(m_replaceRow, &QPushButton::clicked, this, &CalendarFeedSection::confirmReplace);
    m_stopRow = makeRow(QString::fromUtf8(kStopRow), QStringLiteral("xmark.circle"),
                        QStringLiteral("Stops the link working. Your calendar will no longer update."), true);
    m_stopRow->setObjectName(QStringLiteral("stopRow"));
    connect(m_stopRow, &QPushButton::clicked, this, &CalendarFeedSection::confirmStop);

    m_errorLabel = new QLabel;
    m_errorLabel->setObjectName(QStringLiteral("errorLine"));
    // Plain text, so error text is shown literally and never as markup.
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setFont(DesignKit::AppFont::footnote());
    m_errorLabel->setContentsMargins(16, 8, 16, 10);

    // The group shows the rows in this order; render later hides the ones that do not fit the
    // state.
    for (QWidget* row : {static_cast<QWidget*>(m_scheduleRow), static_cast<QWidget*>(m_addRow),
                         static_cast<QWidget*>(m_openRow), static_cast<QWidget*>(m_copyRow),
                         static_cast<QWidget*>(m_replaceRow), static_cast<QWidget*>(m_stopRow),
                         static_cast<QWidget*>(m_errorLabel)})
        m_group->addRow(row);
    // At first no link is held and nothing runs, so only the schedule row, the add row and the
    // default footer show.
    render();
}

CalendarFeedSection::~CalendarFeedSection() = default;

QPushButton* CalendarFeedSection::makeRow(const QString& text, const QString& symbol, const QString& hint,
                                          bool destructive) {
    auto* row = new QPushButton(text);
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    row->setAccessibleDescription(hint);
    row->setToolTip(hint);
    // Keeps every row at least 44 px tall.
    row->setMinimumHeight(44);
    // Read back by changeEvent to redraw the row in the right colours.
    row->setProperty("destructive", destructive);
    // The symbol sits where the other settings rows draw theirs, at its own size (a scaled icon
    // would look lighter or heavier than theirs); the text starts where theirs does.
    auto* inner = new QHBoxLayout(row);
    inner->setContentsMargins(kRowInset, 0, kRowInset, 0);
    inner->setSpacing(0);
    auto* symbolLabel = new QLabel(row);
    symbolLabel->setObjectName(QStringLiteral("rowSymbol"));
    symbolLabel->setFixedSize(kIconSize);
    symbolLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    inner->addWidget(symbolLabel, 0, Qt::AlignVCenter);
    inner->addStretch(1);
    setRowSymbol(row, symbol, destructive);
    return row;
}

void CalendarFeedSection::setRowSymbol(QPushButton* row, const QString& symbol, bool destructive) {
    // The symbol name is stored on the row so that changeEvent can redraw it and render can
    // compare against it.
    row->setProperty("symbol", symbol);
    const QColor tint = destructive ? DesignKit::Color::danger(this) : DesignKit::Color::brandPrimary(this);
    if (auto* symbolLabel = row->findChild<QLabel*>(QStringLiteral("rowSymbol")))
        symbolLabel->setPixmap(DesignKit::Symbols::pixmap(symbol, kIconSize, tint, devicePixelRatioF()));
    // Destructive rows use the danger colour for both symbol and text; other rows use the
    // palette's window text.
    const QColor text = destructive ? tint : palette().color(QPalette::WindowText);
    // The left padding works out as 16 + 18 + 12 − 2 = 44 px, so the text starts after the symbol
    // and the gap.
    row->setStyleSheet(
        QStringLiteral("QPushButton { text-align: left; padding: 11px 16px 11px %4px; border: 2px solid "
                       "transparent; border-radius: 10px; background: transparent; color: %1; }"
                       "QPushButton:hover { background: rgba(127,127,127,0.10); }"
                       "QPushButton:pressed { background: rgba(127,127,127,0.18); }"
                       "QPushButton:disabled { color: %2; }")
            .arg(text.name(QColor::HexArgb), DesignKit::Color::textMuted(this).name(QColor::HexArgb))
            .arg(kRowInset + kIconSize.width() + kIconGap - 2)); // less the border's 2 px
    DesignKit::useKitFocusRing(row, QColor(), 10);
}

bool CalendarFeedSection::hasIssued() const {
    // False when there is no store or the key is absent. The key comes from kv::UserScope::key, as
    // IssuedFlag's key does.
    return m_defaults && m_defaults->value(kv::UserScope::key(QLatin1String(kIssuedKey)), false).toBool();
}

void CalendarFeedSection::render() {
    const PlatformTexts& texts = platformTexts();
    // The add row and the four link rows are never shown together: which set shows depends only on
    // whether a link is held.
    const bool linked = m_feed.has_value();
    m_addRow->setVisible(!linked);
    m_addRow->setText(QString::fromUtf8(hasIssued() ? texts.addAgain : texts.add));
    // Disabled while a request runs, while keeping keyboard focus where it was.
    DesignKit::setEnabledKeepingFocus(m_addRow, !m_isWorking);
    m_spinner->setVisible(!linked && m_isWorking);
    for (QPushButton* row : {m_openRow, m_copyRow, m_replaceRow, m_stopRow})
        row->setVisible(linked);
    m_copyRow->setText(QString::fromUtf8(m_copied ? kCopiedRow : kCopyRow));
    const QString copySymbol = m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc");
    // Redrawn only when the symbol changes, because setRowSymbol rebuilds the row's style sheet
    // each time.
    if (m_copyRow->property("symbol").toString() != copySymbol)
        setRowSymbol(m_copyRow, copySymbol);
    m_errorLabel->setVisible(m_errorMessage.has_value());
    m_errorLabel->setText(m_errorMessage.value_or(QString()));
    QPalette pal = m_errorLabel->palette();
    // Set on every render, so the error colour follows palette changes.
    pal.setColor(QPalette::WindowText, DesignKit::Color::danger(this));
    m_errorLabel->setPalette(pal);
    // A held link's refreshNote takes the footer; otherwise the platform's default wording does.
    if (linked && m_feed->refreshNote)
        m_group->setFooter(*m_feed->refreshNote);
    else
        m_group->setFooter(QString::fromUtf8(texts.defaultFooter));
    m_group->update();
    Q_EMIT changed();
}

void CalendarFeedSection::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // m_stopRow is the last row made, so this redraw runs only once all six rows exist.
    if (event->type() == QEvent::PaletteChange && m_stopRow) {
        for (QPushButton* row : {m_scheduleRow, m_addRow, m_openRow, m_copyRow, m_replaceRow, m_stopRow})
            setRowSymbol(row, row->property("symbol").toString(), row->property("destructive").toBool());
        render();
    }
}

void CalendarFeedSection::showSchedule() {
    // Does nothing when the section is not inside a navigation stack.
    if (auto* stack = DesignKit::NavigationStack::of(this))
        stack->push(new StudyScheduleView(m_scope));
}

void CalendarFeedSection::addToCalendar() {
    // Checked here as well, so a press while a request runs gives no haptic.
    if (m_isWorking)
        return;
    DesignKit::Haptics::impact(DesignKit::HapticImpactStyle::light);
    issueLink();
}

QCoro::Task<> CalendarFeedSection::issueLink() {
    // Allows one request at a time. confirmReplace reaches this method directly, without
    // addToCalendar's check.
    if (m_isWorking)
        co_return;
    QPointer<CalendarFeedSection> self(this);
    // Built before the await, so the key is the one that applied when the request began and no
    // member is needed afterwards.
    const IssuedFlag flag{m_defaults, m_ownDefaults != nullptr,
                          kv::UserScope::key(QLatin1String(kIssuedKey))};
    m_isWorking = true;
    // Clears the old error and shows the spinner before the request goes out.
    m_errorMessage.reset();
    render();
    std::optional<NetworkKit::CalendarFeedResponse> answer;
    std::exception_ptr failure;
    try {
        NetworkKit::CalendarAPI api(m_scope->makeClient());
        answer = co_await api.issueFeed();
    } catch (...) {
        // Any exception is kept so that planningErrorText can word the message.
        failure = std::current_exception();
    }
    // A live link is remembered whatever happened to the section meanwhile.
    if (answer)
        flag.store(true);
    if (!self)
        co_return; // nobody is left to show or open the link
    if (answer) {
        // Replaces any held link; this is how a confirmed Replace swaps the old link for the new
        // one.
        m_feed = std::move(answer);
    } else {
        m_errorMessage = QString::fromUtf8(kIssueFailed) + planningErrorText(failure);
    }
    m_isWorking = false;
    render();
    // A moved-from std::optional stays engaged, so answer still tests true here. The calendar
    // opens only after a successful issue, never after a failure that leaves an older link held.
    if (m_feed && answer)
        openInCalendar(m_feed->webcalUrl);
}

QCoro::Task<> CalendarFeedSection::stopSharing() {
    if (m_isWorking)
        co_return;
    QPointer<CalendarFeedSection> self(this);
    const IssuedFlag flag{m_defaults, m_ownDefaults != nullptr,
                          kv::UserScope::key(QLatin1String(kIssuedKey))};
    m_isWorking = true;
    m_errorMessage.reset();
    render();
    bool stopped = false;
    std::exception_ptr failure;
    try {
        NetworkKit::CalendarAPI api(m_scope->makeClient());
        co_await api.revokeFeed(); // stopped, whatever `revoked` says
        stopped = true;
    } catch (...) {
        failure = std::current_exception();
    }
    // The flag is written before the self check, like issueLink's.
    if (stopped)
        flag.store(false); // the link is gone on the backend even if the section went
    if (!self)
        co_return;
    // On failure the link stays held and its rows remain.
    if (stopped)
        m_feed.reset();
    else
        m_errorMessage = QString::fromUtf8(kStopFailed) + planningErrorText(failure);
    m_isWorking = false;
    render();
}

void CalendarFeedSection::openInCalendar(const QString& link) {
    // Parsed strictly, so a malformed link fails isValid and shows kBadLink instead of being
    // opened.
    const QUrl url(link, QUrl::StrictMode);
    if (!isCalendarLink(url)) {
        m_errorMessage = QString::fromUtf8(kBadLink);
        render();
        return;
    }
    QPointer<CalendarFeedSection> self(this);
    // The callback may come after the section has gone, so it checks self first. Only a refusal
    // sets an error; acceptance changes nothing.
    kv::UrlOpener::shared().open(url, [self](bool accepted) {
        if (!self || accepted)
            return;
        self->m_errorMessage = QString::fromUtf8(kNotAccepted);
        self->render();
    });
}

void CalendarFeedSection::copyLink() {
    // There is nothing to copy without a held link.
    if (!m_feed)
        return;
    // Copies the https form; only openInCalendar uses the webcal form.
    QGuiApplication::clipboard()->setText(m_feed->httpsUrl);
    m_copied = true;
    DesignKit::Haptics::impact(DesignKit::HapticImpactStyle::light);
    render();
    // Each copy falls back on its own; a later copy does not extend an earlier one.
    startDelay(kCopiedDuration, this, [this] {
        // Runs kCopiedDuration (2000 ms) after this copy, and only while the section lives,
        // because the section is the timer's context.
        m_copied = false;
        render();
    });
}

void CalendarFeedSection::confirmReplace() {
    // m_confirmation keeps the box so that confirmation() can return it while it is on screen.
    // Confirming runs issueLink, which replaces the held link on success.
    m_confirmation = DesignKit::confirmDestructive(
        this, QString::fromUtf8(kReplaceTitle), QString::fromUtf8(kReplaceMessage),
        QString::fromUtf8(kReplaceButton), [this] { issueLink(); }, QStringLiteral("Cancel"));
}

void CalendarFeedSection::confirmStop() {
    // Confirming runs stopSharing. Cancelling runs nothing, so the link stays.
    m_confirmation = DesignKit::confirmDestructive(
        this, QString::fromUtf8(kStopTitle), QString::fromUtf8(kStopMessage), QString::fromUtf8(kStopButton),
        [this] { stopSharing(); }, QStringLiteral("Cancel"));
}
