#include "app/gui/mainwindow.h"
#include "app/gui/messagepanel.h"
#include "app/startoptions.h"
#include "platform/termination.h"
#include "platform/timezone.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    // --help and --version are answered before Qt looks for a display, so they work in a
    // terminal without one and never open the window.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    switch (dm::startRequest(args)) {
    case dm::StartRequest::Help:
        std::fputs(dm::startHelpText().toLocal8Bit().constData(), stdout);
        return 0;
    case dm::StartRequest::Version:
        std::fputs(dm::startVersionText().toLocal8Bit().constData(), stdout);
        return 0;
    case dm::StartRequest::Window:
        break;
    }

    dm::platform::settleTimeZone();
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("datamanager"));
    app.setApplicationVersion(QStringLiteral(DM_VERSION));

    dm::gui::TForm1 form(dm::ProgramFolder::ofExecutable());
    dm::platform::onTerminationRequest([&form] { form.close(); });
    form.FormCreate();
    // Created after the main window, as the window prepares itself without it.
    dm::TMessagePanel panel(&form);
    form.setMessagePanel(&panel);
    form.show();
    return app.exec();
}
