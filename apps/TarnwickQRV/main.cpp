#include "apps/common/ProgramStart.h"
#include "apps/TarnwickQRV/MainProgram.h"

int main(int argc, char **argv)
{
    if (twq::app::handleVersionRequest(argc, argv, QStringLiteral("Tarnwick QRV")))
        return 0;
    return twq::mainwindow::RunMainProgram(argc, argv);
}
