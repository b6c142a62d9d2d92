// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchArchive.h"
#include "BenchServer.h"

#include "components/recordstore/Connection.h"
#include "components/dialogs/MessageBox.h"
#include "store/ModuloDati.h"
#include "store/Schema.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <random>

using namespace Qt::StringLiterals;

namespace {

// Generates deadline archives of a requested size and hands them out to benchmarks, either as
// SQLite files or as databases on a PostgreSQL server. Both routes create the tables first and
// then insert the same kind of rows around one fixed date. Finished archives are kept in static
// maps, so asking again for a size costs nothing and what was handed out stays valid for the run.
// BenchProgram works on a copy of such a file, so its changes never reach the shared one.
void fill(Connection &c, int deadlines, int counterparties, const QDate &today)
{
    // Every value below comes from this one sequence, so adding, dropping or reordering a draw
    // changes all the rows after it and makes timings incomparable with earlier archives.
    std::mt19937 random(20261216);
    Transaction t(c);
    QSqlQuery q(c.database());
    q.prepare(u"INSERT INTO Destinatari (Nome, Localita) VALUES (?, ?)"_s);
    for (int i = 0; i < counterparties; ++i) {
        q.addBindValue(QStringLiteral("Cliente %1 S.r.l.").arg(i + 1, 4, 10, QLatin1Char('0')));
        q.addBindValue(u"Milano"_s);
        q.exec();
    }
    q.prepare(u"INSERT INTO Movimenti (TipoScadenza, Data, Descrizione, IDDestinatari, Importo, Saldata, Anno, "
              "AnnoMese, DataSaldo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    // The identifiers are drawn on the assumption that the new table numbers its rows from 1.
    // There must be at least one counterparty, since a distribution from 1 to 0 is undefined.
    std::uniform_int_distribution<int> day(-3 * 365, 3 * 365), who(1, counterparties), cents(100, 500000);
    std::uniform_int_distribution<int> percent(0, 99);
    for (int i = 0; i < deadlines; ++i) {
        const QDate due = today.addDays(day(random));
        // About half the dates are past and a fifth of those stay open, which gives the tenth that
        // is overdue. The percentage is drawn only for dates up to today.
        const bool settled = due <= today && percent(random) < 80;
        const int type = percent(random) < 50 ? 1 : 0;
        // Hundredths become ten-thousandths: 12345 is stored as 1234500, or as -1234500 for type
        // 1.
        const qint64 amount = qint64(cents(random)) * 100 * (type == 1 ? -1 : 1);
        q.addBindValue(type);
        q.addBindValue(due.toString(Qt::ISODate));
        q.addBindValue(QStringLiteral("Fattura n. %1 del %2").arg(i + 1).arg(due.toString(u"dd/MM/yyyy"_s)));
        q.addBindValue(who(random));
        q.addBindValue(amount);
        q.addBindValue(settled ? 1 : 0);
        q.addBindValue(QString::number(due.year()));
        // The month is not padded: March 2026 gives 2026-3.
        q.addBindValue(QStringLiteral("%1-%2").arg(due.year()).arg(due.month()));
        q.addBindValue(settled ? QVariant(due.toString(Qt::ISODate)) : QVariant());
        q.exec();
    }
    t.commit();
}

} // namespace

const BenchArchive &BenchArchive::get(int deadlines, int counterparties)
{
    // TEMPOLIBRIO_BENCH_DIR keeps the generated archives there, to compare
    // them with other tools; otherwise they vanish with the run.
    static QTemporaryDir scratch;
    // Read once, at the first call; changing the variable later in the run has no effect.
    static const QString folder = qEnvironmentVariableIsSet("TEMPOLIBRIO_BENCH_DIR")
        ? qEnvironmentVariable("TEMPOLIBRIO_BENCH_DIR") : scratch.path();
    static std::map<std::pair<int, int>, std::unique_ptr<BenchArchive>> made;
    auto &slot = made[{deadlines, counterparties}];
    if (!slot) {
        slot = std::make_unique<BenchArchive>();
        slot->path = QDir(folder).filePath(QStringLiteral("bench-%1-%2.mdb").arg(deadlines).arg(counterparties));
        slot->today = QDate(2026, 12, 16);
        slot->deadlines = deadlines;
        slot->counterparties = counterparties;
        // The name carries only the two counts, so a file kept from an earlier run is used as it
        // is. After a change to the schema or to the generated rows, delete the kept files.
        if (QFile::exists(slot->path))
            return *slot;
        QDir().mkpath(folder);
        write(slot->path, deadlines, counterparties);
    }
    return *slot;
}

void BenchArchive::write(const QString &path, int deadlines, int counterparties)
{
    Connection c;
    c.setDataSource(path);
    c.open(Engine::OpenMode::CreateIfMissing);
    Schema::createArchive(c);
    fill(c, deadlines, counterparties, QDate(2026, 12, 16));
}

const BenchArchive *BenchArchive::onServer(int deadlines, QString *whyNot)
{
    static std::map<int, std::unique_ptr<BenchArchive>> made;
    auto &slot = made[deadlines];
    if (slot)
        return slot.get();
    // The counterparties are not in the name because their number is fixed here.
    const QString address = benchServerDatabase(QStringLiteral("bench_%1").arg(deadlines), whyNot);
    if (address.isEmpty())
        return nullptr;
    slot = std::make_unique<BenchArchive>();
    slot->path = address;
    slot->today = QDate(2026, 12, 16);
    slot->deadlines = deadlines;
    slot->counterparties = 2000;
    Connection c;
    c.setDataSource(address);
    c.open();
    Schema::createArchive(c);
    fill(c, deadlines, slot->counterparties, slot->today);
    // Gives PostgreSQL's planner statistics on the freshly loaded rows, so plans do not depend on
    // whether autovacuum has already passed.
    QSqlQuery(c.database()).exec(u"ANALYZE"_s);
    return slot.get();
}

void ensureGuiApplication()
{
    if (QCoreApplication::instance())
        return;
    // Must come before the constructor below, which picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps referring to argc and argv, so they have to live as long as it does.
    static int argc = 1;
    static char name[] = "tempolibrio-bench";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
}

BenchProgram::BenchProgram(int deadlines)
{
    QFile::copy(BenchArchive::get(deadlines).path, folder.filePath(QStringLiteral("Archivio.mdb")));
    // Set before the archive opens, so that a message at start-up does not wait for a click.
    MessageBox::setTestMode(true);
    data = std::make_unique<ModuloDati>(folder.path());
    data->apriAllAvvio();
}

BenchProgram::~BenchProgram()
{
    // Closed while test mode is still on, and before the folder is removed along with the members.
    data.reset();
    MessageBox::setTestMode(false);
}
