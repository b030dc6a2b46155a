#pragma once

#include <QHash>
#include <QString>

// The sentence a user reads aloud to try a language, which the welcome page
// also types out: one per language the product is made for first.
class DemoSentence
{
public:
    DemoSentence() = delete;

    // From a lower-case language code to its sentence.
    static const QHash<QString, QString>& sentences();
    // The sentence of `code`, whatever its case; the English one for the
    // automatic setting (""), a regional code or a language without one.
    static QString lookup(const QString& code);
};
