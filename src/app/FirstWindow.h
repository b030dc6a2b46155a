#pragma once

#include <QString>

// The window the app opens by itself at start-up, if any.
enum class FirstWindow {
    None,
    Onboarding,
    Settings,
};

// Onboarding until it was completed; then the settings window while no speech
// access is configured (no master key, no token endpoint), even when the user
// asked to start hidden; else the settings window unless starting hidden.
FirstWindow chooseFirstWindow(bool onboardingCompleted, bool hasMasterKey, const QString& tokenEndpoint,
                              bool startHidden);
