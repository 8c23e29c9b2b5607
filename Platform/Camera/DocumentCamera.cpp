/*
 * Keeps two test overrides in file-local statics: a supported flag checked before QMediaDevices is
 * asked for video inputs, and a factory used instead of building a QtDocumentCamera. Setting
 * nullopt or an empty function brings back the real behaviour.
 */
#include "Platform/Camera/DocumentCamera.h"

#include "Platform/Camera/QtDocumentCamera.h"

#include <QCameraDevice>
#include <QMediaDevices>

namespace kv {

namespace {
std::optional<bool> supportedOverride;
DocumentCamera::Factory factoryOverride;
} // namespace

bool DocumentCamera::isSupported() {
    if (supportedOverride)
        return *supportedOverride;
    return !QMediaDevices::videoInputs().isEmpty();
}

void DocumentCamera::setSupportedForTesting(std::optional<bool> supported) {
    supportedOverride = supported;
}

std::unique_ptr<DocumentCamera> DocumentCamera::create() {
    if (factoryOverride)
        return factoryOverride();
    return std::make_unique<QtDocumentCamera>();
}

void DocumentCamera::setFactoryForTesting(Factory factory) {
    factoryOverride = std::move(factory);
}

} // namespace kv
