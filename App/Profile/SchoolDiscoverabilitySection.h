#pragma once
// The "Classmates" section of Settings: the switch that lists or unlists the student in their
// school's student directory and, while no school is on record, a link to the school picker.
// It shows nothing until its status has loaded and hides again when a later load fails.
//
// The first load starts when Settings first shows its list (loadIfNeeded); after that only a school
// saved through the link row loads again. The switch moves at once and follows the backend's
// answer; a refused change puts it back.
#include "DesignKit/FormSection.h"
#include "Platform/Async.h"

#include <QCoroTask>
#include <QPointer>

#include <memory>

class SessionScope;

class SchoolDiscoverabilitySection : public FormSection {
    Q_OBJECT
public:
    static constexpr auto kHeader = "Classmates";
    static constexpr auto kFooter =
        "Appear in your school's student directory. Others at your university see "
        "your name, major, and year — never your documents, interests, or activity.";
    static constexpr auto kSwitchTitle = "Let schoolmates find you";
    static constexpr auto kLinkTitle = "Add your university to appear in your school's directory.";

    explicit SchoolDiscoverabilitySection(std::shared_ptr<SessionScope> scope, QWidget* parent = nullptr);
    ~SchoolDiscoverabilitySection() override;

    bool available() const { return m_available; }
    bool isDiscoverable() const { return m_isDiscoverable; }
    bool hasUniversity() const { return m_hasUniversity; }
    bool didLoad() const { return m_didLoad; }
    bool isSaving() const { return m_isSaving; }

    // Loads the status once for the life of the section (the first appearance of Settings).
    void loadIfNeeded();
    // Loads the status again, whatever came before.
    void load();
    void setDiscoverable(bool enabled);
    // Pushes the school picker; a school saved there reloads the section.
    void openPicker();

    FormSwitch* discoverableSwitch() const { return m_switch; }
    // The link row to the school picker, or null while it is absent.
    FormButtonRow* linkRow() const { return m_link; }

Q_SIGNALS:
    // Emitted after every change of what the section shows.
    void changed();

private:
    static QCoro::Task<> runLoad(QPointer<SchoolDiscoverabilitySection> self, std::stop_token st);
    static QCoro::Task<> runSetDiscoverable(QPointer<SchoolDiscoverabilitySection> self, bool enabled);
    void render();

    std::shared_ptr<SessionScope> m_scope;
    bool m_available = false;
    bool m_isDiscoverable = false;
    bool m_hasUniversity = false;
    bool m_didLoad = false;
    bool m_isSaving = false;

    kv::TaskHandle m_appearance;
    FormSwitch* m_switch = nullptr;
    FormButtonRow* m_link = nullptr;
};
