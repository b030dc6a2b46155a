/*
 * The first matching check wins, so startHidden is read last: with onboarding done, no key and an
 * empty endpoint, Settings opens regardless.
 */
#include "app/FirstWindow.h"

FirstWindow chooseFirstWindow(bool onboardingCompleted, bool hasMasterKey, const QString& tokenEndpoint,
                              bool startHidden)
{
    if (!onboardingCompleted)
        return FirstWindow::Onboarding;
    if (!hasMasterKey && tokenEndpoint.isEmpty())
        return FirstWindow::Settings;
    if (startHidden)
        return FirstWindow::None;
    return FirstWindow::Settings;
}
