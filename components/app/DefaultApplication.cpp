#include "components/app/DefaultApplication.h"

#include <QDesktopServices>
#include <QUrl>

namespace DefaultApplication {

namespace {

std::function<void(const QString &)> &opener()
{
    static std::function<void(const QString &)> o;
    return o;
}

}

void open(const QString &path)
{
    if (opener())
        opener()(path);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void setOpener(std::function<void(const QString &path)> replacement)
{
    opener() = std::move(replacement);
}

}
