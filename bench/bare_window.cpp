// A bare Qt window of the game's size: the baseline the game's first window is timed against.

// Qt
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(1196, 662);
    window.show();
    return app.exec();
}
