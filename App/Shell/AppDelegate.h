#pragma once
// The application delegate: relays the push service's registration answers (through PushKit's
// remote-push delegate) and answers which interface orientations a window may take.
#include "App/Core/OrientationGate.h"
#include "PushKit/RemotePushAppDelegate.h"

class AppDelegate : public PushKit::RemotePushAppDelegate {
    Q_OBJECT
public:
    using PushKit::RemotePushAppDelegate::RemotePushAppDelegate;

    OrientationGate::InterfaceOrientations supportedInterfaceOrientations() const {
        return OrientationGate::supportedInterfaceOrientations();
    }
};
