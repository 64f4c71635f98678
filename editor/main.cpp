// zimWandblatt: the editor of the wallpaper calendar.

#include <QCoreApplication>

#include <exception>
#include <memory>

#include "controls/application.h"
#include "core/command_line.h"
#include "editor/main_window.h"
#include "editor/single_instance.h"
#include "platform/messages.h"

int main(int argc, char** argv) {
    zim::Application app(argc, argv);
    zim::SetCommandLine(argc, argv);
    // A second start ends at once and without a word.
    const zim::TSingleInstance instance(QCoreApplication::applicationName());
    if (!instance.IsFirst())
        return 0;
    try {
        auto window = std::make_unique<zim::Tam_Main>();
        window->show();
        return app.exec();
    } catch (const zim::SilentAbort&) {
        return 1;
    } catch (const std::exception& e) {
        zim::ShowError(e.what());
        return 1;
    }
}
