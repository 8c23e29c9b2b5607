/*
 * Drives the Classmates settings section from two backend calls: a status fetch that sets the
 * available, discoverable and has-university flags, and a save that changes discoverability. Both
 * run as static coroutines that hold the section only through a QPointer and leave it alone once
 * it has been destroyed. After either call, render() maps the flags onto the section's visibility,
 * the switch and the optional link row, and emits changed(). The first load runs through a task
 * handle that passes it a stop token. Reloads that follow a school picked in the picker run
 * without one.
 */
#include "App/Profile/SchoolDiscoverabilitySection.h"

#include "App/Core/SessionScope.h"
#include "App/Profile/UniversityPickerView.h"
#include "DesignKit/BusyFocus.h"
#include "DesignKit/Color.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/Tokens.h"
#include "NetworkKit/UniversityAPI.h"

#include <QHBoxLayout>

using DesignKit::Haptics;

SchoolDiscoverabilitySection::SchoolDiscoverabilitySection(std::shared_ptr<SessionScope> scope,
                                                           QWidget* parent)
    : FormSection(tr(kHeader), tr(kFooter), parent), m_scope(std::move(scope)) {
    setObjectName(QStringLiteral("section:Classmates"));
    m_switch = new FormSwitch(tr(kSwitchTitle));
    m_switch->setObjectName(QStringLiteral("discoverableSwitch"));
    // The handler uses clicked rather than toggled, so the setChecked() in render() never starts a
    // save of its own.
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) { setDiscoverable(on); });
    auto* switchRow = new QWidget;
    auto* switchLine = new QHBoxLayout(switchRow);
    switchLine->setContentsMargins(16, 6, 16, 6);
    switchLine->addWidget(m_switch);
    addRow(switchRow);
    // Rendering at once keeps the section hidden from the start, because m_available stays false
    // until a load succeeds.
    render();
}

SchoolDiscoverabilitySection::~SchoolDiscoverabilitySection() = default;

void SchoolDiscoverabilitySection::loadIfNeeded() {
    if (m_didLoad)
        return;
    // The flag is set before the task starts, so a second call while the first load is still
    // running does not start another.
    m_didLoad = true;
    m_appearance.start([this](std::stop_token st) { return runLoad(QPointer(this), st); });
}

void SchoolDiscoverabilitySection::load() {
    // A default-constructed stop_token never reports a stop, so this reload ends early only if the
    // section is destroyed.
    runLoad(QPointer(this), {});
}

QCoro::Task<> SchoolDiscoverabilitySection::runLoad(QPointer<SchoolDiscoverabilitySection> self,
                                                    std::stop_token st) {
    std::optional<NetworkKit::DiscoverabilityStatus> status;
    try {
        // The section is used here before the first suspension, while the caller still holds it;
        // it is checked again only after the await.
        NetworkKit::NetworkDirectoryAPI api(self->m_scope->makeClient());
        status = co_await api.status(st);
    } catch (...) {
    }
    // A stopped load returns without rendering. A failed load still renders, so an earlier success
    // is hidden again.
    if (!self || st.stop_requested())
        co_return;
    if (status) {
        self->m_isDiscoverable = status->isSchoolDiscoverable;
        self->m_hasUniversity = status->hasUniversity;
        self->m_available = true;
    } else {
        // On failure only the availability flag changes; the last known discoverable and school
        // flags stay as they were.
        self->m_available = false;
    }
    self->render();
}

void SchoolDiscoverabilitySection::setDiscoverable(bool enabled) {
    runSetDiscoverable(QPointer(this), enabled);
}

QCoro::Task<> SchoolDiscoverabilitySection::runSetDiscoverable(QPointer<SchoolDiscoverabilitySection> self,
                                                               bool enabled) {
    // The switch moves to the new value at once and is disabled while m_isSaving is set; before
    // keeps the value to restore.
    self->m_isSaving = true;
    const bool before = self->m_isDiscoverable;
    self->m_isDiscoverable = enabled;
    self->render();
    std::optional<NetworkKit::SetDiscoverabilityResponse> answer;
    try {
        NetworkKit::NetworkDirectoryAPI api(self->m_scope->makeClient());
        answer = co_await api.setDiscoverable(enabled);
    } catch (...) {
    }
    if (answer) {
        // The haptic feedback plays even when the section is already gone.
        Haptics::selection();
    } else {
        Haptics::error();
    }
    if (!self)
        co_return;
    // The backend's answer wins over the requested value. For example, turning the switch on and
    // receiving false turns it back off; a failed call restores before.
    self->m_isDiscoverable = answer ? answer->isSchoolDiscoverable : before;
    self->m_isSaving = false;
    self->render();
}

void SchoolDiscoverabilitySection::openPicker() {
    auto* stack = DesignKit::NavigationStack::of(this);
    if (!stack)
        return;
    QPointer<SchoolDiscoverabilitySection> self(this);
    // A saved school reloads through load(), because loadIfNeeded() would do nothing once
    // m_didLoad is set.
    stack->push(new UniversityPickerView(m_scope, [self](const NetworkKit::University&) {
        if (self)
            self->load();
    }));
}

void SchoolDiscoverabilitySection::render() {
    setHidden(!m_available);
    m_switch->setChecked(m_isDiscoverable);
    DesignKit::setEnabledKeepingFocus(m_switch, m_hasUniversity && !m_isSaving);
    // The link row is only made or deleted when the school flag changes, so repeated renders never
    // add a second row.
    if (m_hasUniversity && m_link) {
        delete m_link;
        m_link = nullptr;
    } else if (!m_hasUniversity && !m_link) {
        m_link = new FormButtonRow(QStringLiteral("graduationcap"), tr(kLinkTitle),
                                   FormButtonRow::Trailing::chevron);
        m_link->setObjectName(QStringLiteral("row:AddUniversity"));
        m_link->setFont(DesignKit::AppFont::textStyle(DesignKit::TextStyle::footnote));
        QPalette pal = m_link->palette();
        pal.setColor(QPalette::WindowText, DesignKit::Color::secondaryForeground(palette()));
        m_link->setPalette(pal);
        connect(m_link, &QAbstractButton::clicked, this, &SchoolDiscoverabilitySection::openPicker);
        addRow(m_link);
    }
    // changed() is emitted on every render, even when nothing visible changed.
    Q_EMIT changed();
}
