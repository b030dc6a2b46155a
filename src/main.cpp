#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"Tamso Rorev"_s);
    QCoreApplication::setOrganizationDomain(u"tamso.com"_s);

    // The foundation is in place; the tray app and dictation arrive with the
    // next milestones.
    QTextStream(stdout) << u"Tamso Rorev: the application is not built yet. "
                           "This build contains the foundation and the transcript engine only; "
                           "run scripts/test to exercise them."_s
                        << Qt::endl;
    return 0;
}
