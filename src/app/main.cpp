#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Versetide"));
    QApplication::setApplicationName(QStringLiteral("Versetide"));
    QApplication::setApplicationVersion(QStringLiteral("1.2"));
    QApplication::setQuitOnLastWindowClosed(false);
    return QApplication::exec();
}
