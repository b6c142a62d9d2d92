// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/dialogs/FileDialog.h"

#include "components/dialogs/MessageBox.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace FileDialog {

namespace {

struct TestState
{
    bool on = false;
    QStringList names;
    QString selectedFilter;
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
    if (state().on) {
        state().selectedFilter = selectedFilter ? *selectedFilter : QString();
        return nextTestName();
    }
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, selectedFilter);
}

void setTestMode(bool on)
{
    state() = TestState{on, {}, {}};
}

QString lastSelectedFilter()
{
    return state().selectedFilter;
}

void setNextFileName(const QString &fileName)
{
    state().names.append(fileName);
}

bool mayReplace(QWidget *parent, const QString &chosen, const QString &written)
{
    if (QFileInfo(written).absoluteFilePath() == QFileInfo(chosen).absoluteFilePath() || !QFileInfo::exists(written))
        return true;
    const QString question = QStringLiteral("Il file «%1» esiste già.\nSostituirlo?").arg(QDir::toNativeSeparators(written));
    return MessageBox::question(parent, question) == MessageBox::Answer::Yes;
}

}
