// The quorvel program: the application object over the viewer's QApplication. The skin store
// (g_global) is a program-wide object constructed before main() and destroyed after the
// application object, which lives from here to the end of main().
#include "platform/Application.h"
#include "platform/ProcessSetup.h"
#include "shell/ProgramEnd.h"
#include "shell/QtRuntime.h"
#include "shell/QuorvelApp.h"

#include <memory>

int main(int argc, char** argv)
{
    platform::SetUpProcess();
    // Qt reads the runtime folder from the environment as it starts.
    QtRuntime::EnsurePrivateRuntimeFolder();
    // The map view's web engine shares its drawing context with the windows.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    platform::Application app(argc, argv);
    auto theApp = std::make_unique<CQuorvelApp>();
    int exitCode = 0;
    if (theApp->InitInstance())
        exitCode = platform::Application::exec();
    // The windows and every thread the program started end here, before the QApplication.
    return ProgramEnd::Finish(std::move(theApp), exitCode);
}
