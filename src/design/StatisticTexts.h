#pragma once

#include <QStringView>

// The statistic rows' own texts, exactly as the user sees and hears them.
namespace StatisticTexts {

// The usage row's columns.
inline constexpr QStringView wordsDictated = u"words dictated";
inline constexpr QStringView savedVsTyping = u"saved vs typing";
inline constexpr QStringView wordsAMinute = u"words a minute";
// Read out after the grouped word count.
inline constexpr QStringView wordsDictatedSuffix = u" words dictated";
// The pace of less than half a minute of dictation.
inline constexpr QStringView noPace = u"–";
inline constexpr QStringView underAMinute = u"<1 min";
inline constexpr QStringView minutesSuffix = u" min";
inline constexpr QStringView hoursSuffix = u" h";

// The product proof row's columns.
inline constexpr QStringView benchmarkWer = u"benchmark WER";
inline constexpr QStringView liveStreaming = u"live streaming";
inline constexpr QStringView contentProcessing = u"content processing";
inline constexpr QStringView processedIn = u"EU";
inline constexpr QStringView percentSign = u"%";
inline constexpr QStringView lessThanSign = u"<";
inline constexpr QStringView millisecondsSuffix = u" ms";
inline constexpr QStringView proofReadOut =
    u"1.25 percent benchmark word error rate, under 200 millisecond live streaming, European Union content "
    u"processing";

} // namespace StatisticTexts
