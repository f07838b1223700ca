#include "apps/common/ProgramStart.h"

int main(int argc, char **argv)
{
    const QString title = QStringLiteral("Tarnwick QRV Database Manager");
    if (twq::app::handleVersionRequest(argc, argv, title))
        return 0;
    return twq::app::runPlainWindow(argc, argv, title);
}
