#include "components/dialogs/FileDialog.h"

#include <QFileDialog>
#include <QStringList>

namespace FileDialog {

namespace {

struct TestState
{
    bool on = false;
    QStringList names;
};

TestState &state()
{
    static TestState s;
    return s;
}

QString nextTestName()
{
    return state().names.isEmpty() ? QString() : state().names.takeFirst();
}

}

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter, QString *selectedFilter)
{
    if (state().on)
        return nextTestName();
    return QFileDialog::getOpenFileName(parent, caption, dir, filter, selectedFilter);
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter, QString *selectedFilter)
{
    if (state().on)
        return nextTestName();
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, selectedFilter);
}

void setTestMode(bool on)
{
    state() = TestState{on, {}};
}

void setNextFileName(const QString &fileName)
{
    state().names.append(fileName);
}

}
