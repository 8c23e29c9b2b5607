#pragma once
// The announcement helper lives in the design kit; screens may keep using the unqualified names.
#include "DesignKit/AccessibilityAnnouncement.h"

using DesignKit::AccessibilityAnnouncer;
using DesignKit::announceForAccessibility;
