/*
 * Starts the thread pool and the translation before the form is built, then runs the event loop,
 * whose result becomes the exit code.
 */
#include "app/painter_threads.h"
#include "window/Unit1.h"
#include "window/qt_translations.h"
#include "window/series_link.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    KeepPainterThreads();
    InstallQtRussian(&application);
    TForm1 Form1;
    LinkSeriesWindow(Form1);
    Form1.show();
    return application.exec();
}
