#pragma once

// The services start-up sets going, one call per step, in the order the
// application delegate calls them. The composition root starts the real ones;
// tests record the calls.
class StartupServices
{
public:
    virtual ~StartupServices() = default;

    // The typefaces shipped with the app, for this process.
    virtual void registerFonts() = 0;
    virtual void startCaretProbe() = 0;
    // The start and end sounds, so that no file is read when a dictation starts.
    virtual void preloadSounds() = 0;
    // The updater, unless one exists already.
    virtual void createUpdater() = 0;
    // Watches which application is in front from now on.
    virtual void createTargetTracker() = 0;
    virtual void startMeetingDetector() = 0;
    virtual void startAppointmentsSync() = 0;
};
