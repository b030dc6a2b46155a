/*
 * Holds the fixed service hosts, picks the global or EU one by region, and reads which recognition
 * model the user defaults name.
 */
#include "speech/SpeechServiceConfiguration.h"

#include "core/AppInfo.h"
#include "platform/UserDefaults.h"

using namespace Qt::StringLiterals;

SpeechServiceConfiguration SpeechServiceConfiguration::standard()
{
    return SpeechServiceConfiguration {
        .restHostGlobal = u"api.soniox.com"_s,
        .restHostEU = u"api.eu.soniox.com"_s,
        .realtimeHostGlobal = u"stt-rt.soniox.com"_s,
        .realtimeHostEU = u"stt-rt.eu.soniox.com"_s,
        .defaultTokenEndpoint = AppInfo::standard().defaultTokenEndpoint,
    };
}

bool SpeechServiceConfiguration::isEURegion(const QString& region)
{
    return region == "eu"_L1;
}

// A region such as "EU" or an empty one gets the global host, as the match is exact. The reference
// returned points into this object.
const QString& SpeechServiceConfiguration::restHost(const QString& region) const
{
    return isEURegion(region) ? restHostEU : restHostGlobal;
}

const QString& SpeechServiceConfiguration::realtimeHost(const QString& region) const
{
    return isEURegion(region) ? realtimeHostEU : realtimeHostGlobal;
}

QString SpeechServiceConfiguration::storedModel(const UserDefaults& defaults)
{
    const std::optional<DefaultsValue> stored = defaults.object(modelKey.toString());
    // A stored number counts as nothing stored, and " m1 " is used as "m1".
    const QString model = stored && stored->isString() ? std::get<QString>(stored->storage()).trimmed() : QString();
    return model.isEmpty() ? defaultModel.toString() : model;
}
